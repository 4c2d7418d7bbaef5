-- Reopens a session, lets it play for a moment, prints the cutoff the host shows and saves the
-- session as the snapshot "reopened", whose plug-in state holds what the plug-in plays.
-- Arguments: session folder, session name.
local folder, name = arg[1], arg[2]
AudioEngine:set_backend("JACK", "", "")
assert(load_session(folder, name), "could not open the session")
ARDOUR.LuaAPI.usleep(800000)
local instrument = Session:route_by_name("Synth"):the_instrument()
print(string.format("reopened: host shows cutoff %.6f", ARDOUR.LuaAPI.get_processor_param(instrument, 34)))
Session:save_state("reopened", false, false, false, false, false)
close_session()
