// SPDX-License-Identifier: GPL-3.0-or-later
// The program's log: silent by default, on with QDV_LOG=1, and a file the
// player refuses says why in it.

#include "log_channel.h"
#include "player.h"
#include "video_player.h"

#include <QMutex>
#include <QStringList>
#include <QTest>

namespace {

QMutex linesMutex;
QStringList lines; // "category: message" of the program's own channels

void capture(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    const QString category = QString::fromLatin1(context.category ? context.category : "");
    if (!category.startsWith(QLatin1String("qdv.")))
        return;
    QMutexLocker lock(&linesMutex);
    lines << category + QStringLiteral(": ") + message;
}

QStringList taken()
{
    QMutexLocker lock(&linesMutex);
    return std::exchange(lines, {});
}

} // namespace

class TestLogChannel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qInstallMessageHandler(capture); }
    void silentByDefault();
    void onWithTheEnvironment();
};

// Opens a file that is not there; the player refuses it.
static void openMissingFile()
{
    QWidget host;
    qdv::VideoPlayer player(&host);
    QVERIFY_THROWS_EXCEPTION(qdv::PlayerError, player.open(QStringLiteral("/nonexistent/x.mp4")));
}

void TestLogChannel::silentByDefault()
{
    qunsetenv("QDV_LOG");
    qdv::startLogging();
    openMissingFile();
    QCOMPARE(taken(), QStringList());
}

void TestLogChannel::onWithTheEnvironment()
{
    qputenv("QDV_LOG", "1");
    qdv::startLogging();
    openMissingFile();
    const QStringList got = taken();
    QCOMPARE(got.size(), 1);
    QVERIFY2(got.first().startsWith(QLatin1String("qdv.player: cannot open /nonexistent/x.mp4 - ")),
        qPrintable(got.first()));
}

QTEST_MAIN(TestLogChannel)
#include "tst_log_channel.moc"
