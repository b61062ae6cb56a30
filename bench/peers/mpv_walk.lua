-- SPDX-License-Identifier: GPL-3.0-or-later
-- Drives mpv as qdvtool bench drives the engine, for its peak memory beside
-- ours: paused, exact seeks to ten frames drawn with a fixed seed, five
-- frame steps back after each, then quits. The clip's rate comes from
-- script-opts (mpv_walk-fps, mpv_walk-frames).
local options = { fps = 30, frames = 1800, jumps = 10, back = 5 }
require("mp.options").read_options(options, "mpv_walk")
math.randomseed(12345)
local jumps, backs = 0, 0

local function jump()
    jumps = jumps + 1
    if jumps > options.jumps then
        mp.command("quit")
        return
    end
    local frame = math.random(0, options.frames - 1)
    mp.commandv("seek", tostring(frame / options.fps), "absolute+exact")
end

mp.register_event("playback-restart", function()
    if backs < options.back then
        backs = backs + 1
        mp.command("frame-back-step")
        return
    end
    backs = 0
    jump()
end)

mp.register_event("file-loaded", function()
    mp.set_property("pause", "yes")
    jump()
end)
