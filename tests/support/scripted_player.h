// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "player.h"

#include <QSet>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace qdv::test {

// A player double: records the calls that change the player, answers with what
// the test sets and throws for the members it is told to fail.
class ScriptedPlayer : public QWidget, public Player
{
public:
    explicit ScriptedPlayer(QWidget *parent)
        : QWidget(parent)
    {
    }

    QStringList calls; // "stop", "position 11", "open /x.mp4", ...
    QStringList *log = nullptr; // the same calls, kept after the player is gone
    QSet<QString> failing; // member names that throw: "stop", "currentPosition", ...
    bool failAll = false;
    // A reason set here makes open() refuse the file with it; like the real
    // player, a refusal closes the clip that was open, unless told to keep it.
    QString refusal;
    bool refusalKeepsClip = false;

    double position = 0;
    double length = 0;
    int state = NoClip;
    QString path;
    float leftTwips = 0, topTwips = 0, widthTwips = 4290, heightTwips = 3795;

    QWidget *widget() override { return this; }
    void play() override { record("play"); }
    void pause() override { record("pause"); }
    void stop() override { record("stop"); }
    void open(const QString &file) override
    {
        check("open");
        if (!refusal.isEmpty()) {
            if (!refusalKeepsClip) {
                path.clear();
                state = NoClip;
            }
            throw PlayerError(refusal.toStdString());
        }
        path = file;
        note(QStringLiteral("open ") + file);
    }
    QString mediaInfoString(int kind) override
    {
        check("mediaInfoString");
        return kind == ClipPath ? path : QString();
    }
    double currentPosition() override { return check("currentPosition"), position; }
    void setCurrentPosition(double pos) override
    {
        check("setCurrentPosition");
        position = pos;
        note(QStringLiteral("position ") + QString::number(pos));
    }
    double selectionEnd() override { return check("selectionEnd"), length; }
    int playState() override { return check("playState"), state; }
    void setDisplaySize(int preset) override
    {
        check("setDisplaySize");
        note(QStringLiteral("size %1").arg(preset));
    }
    void setDisplayMode(int mode) override
    {
        check("setDisplayMode");
        note(QStringLiteral("mode %1").arg(mode));
        if (modeChanged)
            modeChanged(mode);
    }
    // Called after a display-mode write: lets a test give the length in the new unit.
    std::function<void(int mode)> modeChanged;
    void setShowControls(bool show) override
    {
        check("setShowControls");
        note(QStringLiteral("controls23 %1").arg(show));
    }
    void setShowPositionControls(bool show) override
    {
        check("setShowPositionControls");
        note(QStringLiteral("controls1086 %1").arg(show));
    }
    void stepFrames(int delta) override
    {
        check("stepFrames");
        note(QStringLiteral("frames %1").arg(delta));
    }
    void goToFrame(long long n) override
    {
        check("goToFrame");
        note(QStringLiteral("frame %1").arg(n));
    }
    void setLeft(float twips) override { check("setLeft"), leftTwips = twips; }
    void setTop(float twips) override { check("setTop"), topTwips = twips; }
    float left() override { return check("left"), leftTwips; }
    float top() override { return check("top"), topTwips; }
    float width() override { return check("width"), widthTwips; }
    float height() override { return check("height"), heightTwips; }

private:
    void check(const char *member)
    {
        if (failAll || failing.contains(QLatin1String(member)))
            throw PlayerError("scripted failure");
    }
    void record(const char *member)
    {
        check(member);
        note(QLatin1String(member));
    }
    void note(const QString &call)
    {
        calls << call;
        if (log)
            *log << call;
    }
};

} // namespace qdv::test
