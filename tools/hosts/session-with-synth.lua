-- Makes a session with MIDI tracks playing the plug-in and saves it, for the GUI checks to open:
-- one track ("Synth"), or as many as asked ("Synth 1", "Synth 2", ...).
-- Arguments: session folder, session name, plug-in format ("VST3" or "LV2"), number of tracks
-- (1 when not given).
local folder, name, format, count = arg[1], arg[2], arg[3], tonumber(arg[4] or "1")
AudioEngine:set_backend("JACK", "", "")
assert(create_session(folder, name, 48000), "could not create the session")
local info = ARDOUR.LuaAPI.new_plugin_info("ORNIVA X", ARDOUR.PluginType[format])
assert(not info:isnil(), "the host does not know the plug-in as " .. format)
local tracks = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
    ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, info, nil, nil, count, "Synth",
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
assert(tracks:size() == count, "not every track was made")
-- A few blocks played, as before any save a user makes.
ARDOUR.LuaAPI.usleep(500000)
Session:save_state("", false, false, false, false, false)
print("created: " .. format)
close_session()
