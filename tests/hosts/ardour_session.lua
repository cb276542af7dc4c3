-- Drives one Ardour session headless: a MIDI track with the instrument, a changed parameter,
-- the transport rolling, save, reload, read back. Prints "PASS" when everything held.
-- Arguments: plug-in type (an ARDOUR.PluginType name: VST3, LV2), plug-in name, session
-- folder, parameter name, value to set.
local kind, name, dir, param_name, wanted = arg[1], arg[2], arg[3], arg[4], tonumber(arg[5])
local rate = 48000
local sound_floor_db = -60

local function fail(message)
  print("FAIL: " .. message)
  os.exit(1)
end

-- The plug-in's control input called param_name, as the index the parameter calls take.
local function find_param(proc)
  local plugin = proc:to_insert():plugin(0)
  local n = 0
  for j = 0, plugin:parameter_count() - 1 do
    if plugin:parameter_is_control(j) and plugin:parameter_is_input(j) then
      if plugin:parameter_label(j) == param_name then return n end
      n = n + 1
    end
  end
  fail("no parameter " .. param_name)
end

local function instrument_of(session)
  local track = session:route_by_name("Beat")
  if track:isnil() then fail("no track") end
  local proc = track:nth_plugin(0)
  if proc:isnil() or proc:display_name() ~= name then fail("no instrument on the track") end
  return track, proc
end

-- Rolls the transport until the track's output meter shows sound, for at most `seconds`.
local function roll_until_sound(session, track, seconds)
  session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
  local loudest = -math.huge
  for _ = 1, seconds * 10 do
    ARDOUR.LuaAPI.usleep(100000)
    -- The meter lists the track's MIDI channels before its audio channels.
    local meter = track:peak_meter()
    local first = meter:input_streams():n_midi()
    for c = first, first + 1 do
      loudest = math.max(loudest, meter:meter_level(c, ARDOUR.MeterType.MeterPeak))
    end
    if loudest > sound_floor_db then break end
  end
  session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep(200000)
  print(string.format("loudest output %.1f dBFS", loudest))
  return loudest > sound_floor_db
end

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
if not backend then fail("no dummy backend") end
backend:set_sample_rate(rate)
backend:set_buffer_size(1024)
if AudioEngine:start(false) ~= 0 then fail("engine did not start") end

local session = create_session(dir, "beat", rate)
if not session then fail("session not created") end
local info = ARDOUR.LuaAPI.new_plugin_info(name, ARDOUR.PluginType[kind])
if info:isnil() then fail("host does not know " .. kind .. " " .. name) end
local tracks = session:new_midi_track(
  ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1), ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2),
  true, info, nil, nil, 1, "Beat", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal,
  true, false)
if tracks:size() ~= 1 then fail("track not created") end

local track, proc = instrument_of(session)
local index = find_param(proc)
if not ARDOUR.LuaAPI.set_processor_param(proc, index, wanted) then fail("parameter not set") end
if not roll_until_sound(session, track, 60) then fail("no sound from the new track") end
session:save_state("", false, false, false, false, false)
close_session()

session = load_session(dir, "beat")
if not session then fail("session not loaded") end
track, proc = instrument_of(session)
local value = ARDOUR.LuaAPI.get_processor_param(proc, find_param(proc), true)
print(string.format("%s after reload: %s", param_name, tostring(value)))
if value ~= wanted then fail(param_name .. " did not survive the reload") end
if not roll_until_sound(session, track, 60) then fail("no sound after the reload") end
-- Closing a second session in one run hangs this host (its dummy backend never joins its
-- process thread), so the run ends here.
print("PASS")
os.exit(0)
