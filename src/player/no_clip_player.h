#pragma once

#include "player.h"

#include <QWidget>

namespace qdv {

// A component with no clip and no engine: it reports play state 6 and refuses
// every call that needs a clip.
class NoClipPlayer : public QWidget, public Player
{
public:
    explicit NoClipPlayer(QWidget *parent);

    QWidget *widget() override { return this; }
    void play() override;
    void pause() override;
    void stop() override;
    void open(const QString &path) override;
    QString mediaInfoString(int kind) override;
    double currentPosition() override;
    void setCurrentPosition(double pos) override;
    double selectionEnd() override;
    int playState() override { return NoClip; }
    void setDisplaySize(int preset) override;
    void setDisplayMode(int mode) override;
    void setShowControls(bool) override {}
    void setShowPositionControls(bool) override {}
    void setLeft(float twips) override;
    void setTop(float twips) override;
    float left() override { return m_left; }
    float top() override { return m_top; }
    float width() override { return m_width; }
    float height() override { return m_height; }

private:
    float m_left = 0, m_top = 0, m_width = 4290, m_height = 3795;
};

} // namespace qdv
