-- SPDX-License-Identifier: GPL-3.0-or-later
-- Times mpv's exact seeks to the frames given, as `qdvtool bench` times its
-- jumps: paused, each seek from the command until the picture is shown
-- (playback-restart), 200 ms apart. Frames, rate and the file the JSON goes
-- to come from script-opts (mpv_jumps-frames as a list "1+2+3",
-- mpv_jumps-fps, mpv_jumps-out).
local options = { frames = "", fps = 30, out = "" }
require("mp.options").read_options(options, "mpv_jumps")
local targets = {}
for n in string.gmatch(options.frames, "%d+") do
    targets[#targets + 1] = tonumber(n)
end
local times, next_target, started = {}, 1, nil

local function finish()
    local sorted = {}
    for i, t in ipairs(times) do sorted[i] = t end
    table.sort(sorted)
    local median = #sorted > 0 and sorted[math.floor(#sorted / 2) + 1] or 0
    local f = io.open(options.out, "w")
    local each = {}
    for i, t in ipairs(times) do each[i] = string.format("%.1f", t) end
    f:write(string.format('{"peer": "mpv", "jumps": %d, "median_ms": %.2f, "max_ms": %.2f, "ms": [%s]}\n',
        #sorted, median, sorted[#sorted] or 0, table.concat(each, ", ")))
    f:close()
    mp.command("quit")
end

local function jump()
    if next_target > #targets then
        finish()
        return
    end
    local frame = targets[next_target]
    next_target = next_target + 1
    started = mp.get_time()
    mp.commandv("seek", string.format("%.6f", frame / options.fps), "absolute+exact")
end

mp.register_event("playback-restart", function()
    if started then
        times[#times + 1] = (mp.get_time() - started) * 1000
        started = nil
        mp.add_timeout(0.2, jump)
    end
end)

mp.register_event("file-loaded", function()
    mp.set_property("pause", "yes")
    mp.add_timeout(0.5, jump)
end)
