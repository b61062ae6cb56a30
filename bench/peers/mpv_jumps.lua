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

-- The process's page faults and CPU seconds so far, from /proc/self/stat
-- (the fields after the command's name; CPU in clock ticks of 1/100 s).
local function usage()
    local f = io.open("/proc/self/stat")
    if not f then return { faults = 0, user = 0, system = 0 } end
    local line = f:read("*l")
    f:close()
    local fields = {}
    for v in string.gmatch(line:match(".*%)%s+(.*)$"), "%S+") do
        fields[#fields + 1] = tonumber(v) or 0
    end
    return { faults = fields[8] + fields[10], user = fields[12] / 100, system = fields[13] / 100 }
end
local first_usage = nil

local function finish()
    local sorted = {}
    for i, t in ipairs(times) do sorted[i] = t end
    table.sort(sorted)
    local median = #sorted > 0 and sorted[math.floor(#sorted / 2) + 1] or 0
    local f = io.open(options.out, "w")
    local each = {}
    for i, t in ipairs(times) do each[i] = string.format("%.1f", t) end
    -- Per jump, as qdvtool counts it: each seek and what ran until the next.
    local now, n = usage(), math.max(1, #times)
    local per_jump = string.format('{"page_faults": %.0f, "user_cpu_ms": %.1f, "system_cpu_ms": %.1f}',
        (now.faults - first_usage.faults) / n, (now.user - first_usage.user) * 1000 / n,
        (now.system - first_usage.system) * 1000 / n)
    f:write(string.format('{"peer": "mpv", "jumps": %d, "median_ms": %.2f, "max_ms": %.2f, "per_jump": %s, "ms": [%s]}\n',
        #sorted, median, sorted[#sorted] or 0, per_jump, table.concat(each, ", ")))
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
    first_usage = first_usage or usage()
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
