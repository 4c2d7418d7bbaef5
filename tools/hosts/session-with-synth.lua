-- Makes a session with one MIDI track playing the plug-in in the given format and saves it, for
-- the GUI checks to open.
-- Arguments: session folder, session name, plug-in format ("VST3" or "LV2").
local folder, name, format = arg[1], arg[2], arg[3]
AudioEngine:set_backend("JACK", "", "")
assert(create_session(folder, name, 48000), "could not create the session")
local info = ARDOUR.LuaAPI.new_plugin_info("ORNIVA X", ARDOUR.PluginType[format])
assert(not info:isnil(), "the host does not know the plug-in as " .. format)
local tracks = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
    ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, info, nil, nil, 1, "Synth",
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
assert(tracks:size() == 1, "no track made")
-- A few blocks played, as before any save a user makes.
ARDOUR.LuaAPI.usleep(500000)
Session:save_state("", false, false, false, false, false)
print("created: " .. format)
close_session()
