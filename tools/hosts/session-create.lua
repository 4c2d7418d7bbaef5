-- Makes a session with one MIDI track playing the plug-in, chooses a factory sound from the
-- host's preset menu and, when a cutoff is given, turns CUTOFF to it; then saves.
-- Arguments: session folder, session name, preset label, cutoff as the host's 0..1 value or "".
local folder, name, preset, cutoff = arg[1], arg[2], arg[3], arg[4] or ""
AudioEngine:set_backend("JACK", "", "")
assert(create_session(folder, name, 48000), "could not create the session")
local info = ARDOUR.LuaAPI.new_plugin_info("ORNIVA X", ARDOUR.PluginType.VST3)
assert(not info:isnil(), "the host does not know the plug-in")
local tracks = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
    ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, info, nil, nil, 1, "Synth",
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
local instrument = tracks:front():the_instrument()
local plugin = instrument:to_insert():plugin(0)
-- Let the engine run first, as it has long done when a user reaches the preset menu: the host
-- plays its own first parameter values into the first blocks.
ARDOUR.LuaAPI.usleep(500000)
assert(plugin:load_preset(plugin:preset_by_label(preset)), "no preset " .. preset)
ARDOUR.LuaAPI.usleep(300000)
print(string.format("created: preset %s, host shows cutoff %.6f", preset, ARDOUR.LuaAPI.get_processor_param(instrument, 34)))
if cutoff ~= "" then
  ARDOUR.LuaAPI.set_processor_param(instrument, 34, tonumber(cutoff))
  ARDOUR.LuaAPI.usleep(300000)
  print(string.format("tweaked: host shows cutoff %.6f", ARDOUR.LuaAPI.get_processor_param(instrument, 34)))
end
Session:save_state("", false, false, false, false, false)
close_session()
