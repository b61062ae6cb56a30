// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for a file manager: a small window at the screen's top left that
// starts dragging a file (as a file: URL, with its path as text) when it is
// pressed. Prints whether a window took the drop, then keeps running for a
// while: the window that took it fetches the data from here after the drop.
//   drag_source FILE
#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

// How long the source stays to answer the drop target's requests for the data.
constexpr int kAnswerDataMs = 10000;

class DragSource : public QWidget
{
public:
    explicit DragSource(const QString &file)
        : m_file(file)
    {
        setWindowTitle(QStringLiteral("drag source"));
        setGeometry(10, 10, 120, 80);
    }

protected:
    void mousePressEvent(QMouseEvent *) override
    {
        auto *data = new QMimeData;
        data->setUrls({ QUrl::fromLocalFile(m_file) });
        data->setText(m_file);
        auto *drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction done = drag->exec(Qt::CopyAction);
        std::printf("drag_source: drop %s\n", done == Qt::IgnoreAction ? "refused" : "taken");
        std::fflush(stdout);
        QTimer::singleShot(kAnswerDataMs, qApp,
            [done] { QCoreApplication::exit(done == Qt::IgnoreAction ? 1 : 0); });
    }

private:
    QString m_file;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: drag_source FILE\n");
        return 2;
    }
    DragSource source(QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath());
    source.show();
    return app.exec();
}
