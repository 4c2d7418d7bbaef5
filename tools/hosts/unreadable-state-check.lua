-- Reopens a session, lets it play for a moment and saves it as another snapshot; when a cutoff is
-- given, turns CUTOFF to it first, as a user would, so that the plug-in has something new to save.
-- Arguments: session folder, session name, snapshot to save, cutoff as the host's 0..1 value or "".
local folder, name, snapshot, cutoff = arg[1], arg[2], arg[3], arg[4] or ""
AudioEngine:set_backend("JACK", "", "")
assert(load_session(folder, name), "could not open the session")
ARDOUR.LuaAPI.usleep(800000)
local instrument = Session:route_by_name("Synth"):the_instrument()
print(string.format("reopened: host shows cutoff %.6f", ARDOUR.LuaAPI.get_processor_param(instrument, 34)))
if cutoff ~= "" then
  ARDOUR.LuaAPI.set_processor_param(instrument, 34, tonumber(cutoff))
  ARDOUR.LuaAPI.usleep(300000)
  print(string.format("tweaked: host shows cutoff %.6f", ARDOUR.LuaAPI.get_processor_param(instrument, 34)))
end
Session:save_state(snapshot, false, false, false, false, false)
close_session()
