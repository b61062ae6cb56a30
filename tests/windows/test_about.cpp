// SPDX-License-Identifier: GPL-3.0-or-later
// The About window: the user's name, the registry lookups that find the system
// information tool, starting it, and the link.
#include "about_window.h"
#include "controller.h"
#include "elided_label.h"
#include "maker_url.h"
#include "registry.h"
#include "shell.h"
#include "user_name.h"
#include "window_test_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWindow>
#include <map>
#include <pwd.h>
#include <unistd.h>

using namespace qdv;
using namespace qdv::test;

namespace {

// Tests the About window with its outside world replaced: setUp() installs an empty fake registry
// and shell hooks that only record, and tearDown() takes them out again. The suite starts without
// a controller or display window, and the first test::about() call in a test makes the window, so
// a test prepares its registry values or name source before that call. Table-driven tests take
// their inputs and expected results from the matching _data() function, with a fresh fixture for
// each row.
const QString kToolKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
const QString kFolderKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");

// One registry value as stored: its type number and its raw bytes, with a closing NUL only where
// the test puts one.
struct Value
{
    std::uint32_t type;
    QByteArray bytes;
};

// A registry of a few keys; a value larger than the caller's buffer fails.
class FakeRegistry : public platform::Registry
{
public:
    std::map<std::pair<QString, QString>, Value> values;
    // The position in this list makes the handle: the first key opens as 1, the second as 2, so 0
    // can mean that no key is open.
    QStringList keys;
    int opened = 0, closed = 0;

    long RegOpenKeyExA(std::int32_t root, const QString &name, std::uint32_t, std::uint32_t access,
        std::int32_t &key) override
    {
        key = 0;
        // Root, access mask and name must all match exactly. A caller that asks for other access
        // gets "not found", just as for a key that is absent.
        if (root != platform::HKEY_LOCAL_MACHINE || access != 0x2003F || !keys.contains(name))
            return platform::ERROR_FILE_NOT_FOUND;
        key = int(keys.indexOf(name)) + 1;
        ++opened;
        return 0;
    }
    long RegQueryValueExA(std::int32_t key, const QString &value, std::uint32_t &type,
        QByteArray &data, std::uint32_t &size) override
    {
        // Turns the handle back into a name: handle 2 reads keys[1]. value() gives an empty string
        // for an index out of range, so a bad handle does not crash here, and the next test
        // rejects handles of 0 or less.
        const auto it = values.find({ keys.value(key - 1), value });
        if (key <= 0 || it == values.end())
            return platform::ERROR_FILE_NOT_FOUND;
        // The size is set before the space check, so the caller learns the needed length even when
        // the call fails with ERROR_MORE_DATA.
        size = std::uint32_t(it->second.bytes.size());
        if (it->second.bytes.size() > data.size())
            return platform::ERROR_MORE_DATA;
        // Overwrites the front of the caller's buffer and leaves its length alone, so the caller
        // has to cut the result by size.
        data.replace(0, it->second.bytes.size(), it->second.bytes);
        type = it->second.type;
        return 0;
    }
    long RegCloseKey(std::int32_t) override { return ++closed, 0; }
};

} // namespace

class TestAbout : public WindowTest
{
    Q_OBJECT
public:
    TestAbout()
        : WindowTest({ .controller = false, .display = false })
    {
    }

private slots:
    void userName_data();
    void userName();
    void realUserName();
    void getKeyValue_data();
    void getKeyValue();
    void startSysInfo_data();
    void startSysInfo();
    void link();
    void longLinkKeepsBothEnds_data();
    void longLinkKeepsBothEnds();
    void linkFindsTheReadme();
    void okAndEscapeClose();
    void ownedByTheControllerOnScreen_data();
    void ownedByTheControllerOnScreen();

private:
    void setUp() override;
    void tearDown() override;

    // Not owned: setUp() hands the object to the platform layer and keeps this pointer so that a
    // test can fill in keys and values. It must not be used after tearDown().
    FakeRegistry *m_registry = nullptr;
    QStringList m_started, m_opened;
    // What the start hook answers. The hook reads it at the time of the call, so a test may change
    // it after setUp().
    bool m_startWorks = true;
};

void TestAbout::setUp()
{
    auto reg = std::make_unique<FakeRegistry>();
    m_registry = reg.get();
    platform::setRegistry(std::move(reg));
    m_started.clear();
    m_opened.clear();
    m_startWorks = true;
    // The start hook notes the path before it answers, so a start that fails is recorded as well.
    platform::setShellActions([this](const QString &p) { return m_started << p, m_startWorks; },
        [this](const QString &a) { m_opened << a; });
}

void TestAbout::tearDown()
{
    platform::setRegistry(nullptr);
    platform::setShellActions({}, {});
    // Cleared after every test, because userName() sets a source of its own and realUserName(),
    // which runs next, needs the system's name.
    platform::setUserNameSource({});
}

void TestAbout::userName_data()
{
    QTest::addColumn<QByteArray>("name"); // what the source writes
    QTest::addColumn<int>("count"); // the count it returns; -1: it fails with an error
    QTest::addColumn<QString>("shown");
    // The explicit length 6 keeps the NUL in the array. The count includes it, so a count of 6
    // must show the 5 characters of "alice".
    QTest::newRow("n characters, count n + 1") << QByteArray("alice\0", 6) << 6 << "alice";
    QTest::newRow("count 0") << QByteArray() << 0 << "";
    QTest::newRow("an error") << QByteArray() << -1 << "???";
}

void TestAbout::userName()
{
    QFETCH(QByteArray, name);
    QFETCH(int, count);
    platform::setUserNameSource([=](QByteArray &buffer, std::uint32_t &n) -> std::int32_t {
        if (buffer.size() != 255 || n != 255)
            throw std::runtime_error("the buffer is not 255 blanks");
        if (count < 0)
            throw std::runtime_error("no user");
        buffer.replace(0, name.size(), name);
        n = std::uint32_t(count);
        return count > 0;
    });
    test::about();
    QTEST(test::about().txtUserName->text(), "shown");
}

void TestAbout::realUserName()
{
    // Looks up the effective user, not the real one; the two differ in a set-uid process.
    const passwd *pw = getpwuid(geteuid());
    QVERIFY(pw);
    QCOMPARE(test::about().txtUserName->text(), QString::fromLocal8Bit(pw->pw_name));
}

void TestAbout::getKeyValue_data()
{
    QTest::addColumn<std::uint32_t>("type");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>(
        "result"); // "false" when the value counts as missing, "error" for a throw
    QTest::addColumn<QString>("value");
    // Nine characters and a NUL make 10 bytes; the NUL must not reach the result. The next two
    // rows check that only a NUL is cut: ten characters come back as ten, with or without one
    // after them.
    QTest::newRow("string with its NUL") << 1u << QByteArray("C:\\MSINFO\0", 10) << "true"
                                         << "C:\\MSINFO";
    QTest::newRow("10 characters and NUL") << 1u << QByteArray("0123456789\0", 11) << "true"
                                           << "0123456789";
    QTest::newRow("10 characters, no NUL") << 1u << QByteArray("0123456789") << "true"
                                           << "0123456789";
    // One byte more than the 1024 that the next row shows to fit. The fake answers
    // ERROR_MORE_DATA, which must come out as false with the value emptied.
    QTest::newRow("over 1024 bytes") << 1u << QByteArray(1025, 'a') << "false"
                                     << "";
    QTest::newRow("1024 bytes") << 1u << QByteArray(1024, 'a') << "true" << QString(1024, 'a');
    // The bytes lie lowest first, so 78 56 34 12 reads as 12345678 in hex.
    QTest::newRow("number") << 4u << QByteArray("\x78\x56\x34\x12", 4) << "true"
                            << "&h12345678";
    // The two zero bytes at the top give two zeros in all, not four, so the text has six digits
    // after "&h".
    QTest::newRow("number, top byte 0") << 4u << QByteArray("\x34\x12\x00\x00", 4) << "true"
                                        << "&h001234";
    // A type that is neither of the two above still counts as found, but the caller's string stays
    // as it was.
    QTest::newRow("other type") << 2u << QByteArray("x\0", 2) << "true"
                                << "kept";
    QTest::newRow("no data") << 1u << QByteArray() << "error"
                             << "kept";
}

void TestAbout::getKeyValue()
{
    QFETCH(std::uint32_t, type);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, result);
    m_registry->keys << kToolKey;
    m_registry->values[{ kToolKey, QStringLiteral("PATH") }] = { type, bytes };
    // A preset text, so that a row can tell a value left alone ("kept") from one that was emptied
    // ("").
    QString value = QStringLiteral("kept");
    QString got;
    try {
        got = AboutWindow::GetKeyValue(
                  platform::HKEY_LOCAL_MACHINE, kToolKey, QStringLiteral("PATH"), value)
            ? QStringLiteral("true")
            : QStringLiteral("false");
    } catch (const std::exception &) {
        got = QStringLiteral("error");
    }
    QCOMPARE(got, result);
    QTEST(value, "value");
    // A found value and one that is too large must both close the key, exactly once. The row that
    // throws is not held to this.
    if (result != QLatin1String("error"))
        QCOMPARE(m_registry->closed, 1);
}

void TestAbout::startSysInfo_data()
{
    QTest::addColumn<QString>("toolPath"); // value of the first lookup; "" none
    QTest::addColumn<QString>("folder"); // value of the second lookup; "" none
    QTest::addColumn<bool>("toolFileThere"); // MSINFO32.EXE exists in the folder
    QTest::addColumn<bool>("startWorks");
    QTest::addColumn<QString>("started");
    QTest::addColumn<bool>("message");
    // The first lookup's value is started as it stands: no file name is added, and toolFileThere
    // is false here.
    QTest::newRow("first value") << "/opt/tool"
                                 << "" << false << true << "/opt/tool" << false;
    QTest::newRow("first value, start fails") << "/missing/tool"
                                              << "" << false << false << "/missing/tool" << true;
    // FOLDER stands for the temporary directory, whose path is known only once the test runs. Here
    // MSINFO32.EXE is added to the folder, and the next row shows that nothing is started without
    // that file.
    QTest::newRow("second value, file there")
        << ""
        << "FOLDER" << true << true << "FOLDER/MSINFO32.EXE" << false;
    QTest::newRow("second value, no file") << ""
                                           << "FOLDER" << false << true << "" << true;
    QTest::newRow("neither") << ""
                             << "" << false << true << "" << true;
}

void TestAbout::startSysInfo()
{
    QFETCH(QString, toolPath);
    QFETCH(QString, folder);
    QFETCH(bool, toolFileThere);
    QFETCH(bool, startWorks);
    QTemporaryDir dir;
    if (!toolPath.isEmpty()) {
        m_registry->keys << kToolKey;
        m_registry->values[{ kToolKey, QStringLiteral("PATH") }]
            = { 1, toolPath.toLocal8Bit() + '\0' };
    }
    if (!folder.isEmpty()) {
        m_registry->keys << kFolderKey;
        // Stored without a closing NUL, unlike the tool path above, so both forms pass through the
        // lookup.
        m_registry->values[{ kFolderKey, QStringLiteral("MSINFO") }]
            = { 1, dir.path().toLocal8Bit() };
        if (toolFileThere) {
            // An empty file is enough, since the start hook only records the path and runs
            // nothing.
            QFile f(dir.path() + QStringLiteral("/MSINFO32.EXE"));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
    }
    m_startWorks = startWorks;
    test::about().cmdSysInfo->click();
    QFETCH(QString, started);
    started.replace(QStringLiteral("FOLDER"), dir.path());
    QCOMPARE(m_started, started.isEmpty() ? QStringList() : QStringList { started });
    QFETCH(bool, message);
    QCOMPARE(env().messages,
        message ? QStringList { QStringLiteral("error : can't use sysinfo now.") } : QStringList());
}

void TestAbout::link()
{
    AboutWindow &a = test::about();
    a.show();
    QVERIFY(!a.url->font().bold());
    QMouseEvent over(QEvent::MouseMove, QPointF(5, 5), a.url->mapToGlobal(QPointF(5, 5)),
        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent() delivers at once, so the font can be checked on the next line, and the real
    // pointer plays no part.
    QCoreApplication::sendEvent(a.url, &over);
    QVERIFY(a.url->font().bold());
    // Over another control: stays bold. Over the background: normal again.
    const QPoint onTitle = a.lblTitle->geometry().center();
    // Sent to the window, not to the label, with the label's centre in window coordinates: the
    // window has to tell from the position that a control lies there.
    QMouseEvent overTitle(QEvent::MouseMove, QPointF(onTitle), a.mapToGlobal(QPointF(onTitle)),
        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&a, &overTitle);
    QVERIFY(a.url->font().bold());
    QMouseEvent background(QEvent::MouseMove, QPointF(2, 2), a.mapToGlobal(QPointF(2, 2)),
        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&a, &background);
    QVERIFY(!a.url->font().bold());
    QTest::mouseClick(a.url, Qt::LeftButton);
    QCOMPARE(m_opened, QStringList { a.url->text() });
    QVERIFY(a.url->text().startsWith(QLatin1String("file:")));
}

// Bold letters are usually wider, and the link turns bold under the pointer, so each address is
// tried in both weights.
void TestAbout::longLinkKeepsBothEnds_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("fits");
    const QString shortAddress = QStringLiteral("file:///a/README.md");
    const QString longAddress
        = QStringLiteral("file:///home/someone-with-a-long-name/.local/share/doc/qdv/README.md");
    QTest::newRow("short") << shortAddress << false << true;
    QTest::newRow("short, bold") << shortAddress << true << true;
    QTest::newRow("long") << longAddress << false << false;
    QTest::newRow("long, bold") << longAddress << true << false;
}

// An address wider than the link's place is drawn with its middle left out,
// inside the place, and still opens whole.
void TestAbout::longLinkKeepsBothEnds()
{
    QFETCH(QString, address);
    QFETCH(bool, bold);
    QFETCH(bool, fits);
    AboutWindow &a = test::about();
    auto *link = dynamic_cast<ElidedLabel *>(a.url);
    QVERIFY(link);
    link->setText(address);
    QFont f = link->font();
    f.setBold(bold);
    link->setFont(f);
    const QString shown = link->shownText();
    QCOMPARE(link->text(), address);
    // Measured with the font just set, so a cut worked out for the normal weight would not do for
    // the bold one.
    QVERIFY(link->fontMetrics().horizontalAdvance(shown) <= link->contentsRect().width());
    if (fits) {
        QCOMPARE(shown, address);
    } else {
        QVERIFY(shown.size() < address.size());
        QVERIFY(shown.startsWith(QLatin1String("file:///")));
        QVERIFY(shown.endsWith(QLatin1String("/README.md")));
        // U+2026 is the ellipsis that marks the part left out.
        QVERIFY(shown.contains(QChar(0x2026)));
    }
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(m_opened, QStringList { address });
}

// Installed, the README lies in PREFIX/share/doc/qdv beside PREFIX/bin; a program
// without one there (the build folder's) points at its source's README.
void TestAbout::linkFindsTheReadme()
{
    QTemporaryDir prefix;
    QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
    const QString bin = prefix.path() + QStringLiteral("/bin");
    const QUrl fromSource(makerUrl(bin));
    QVERIFY(fromSource.isLocalFile());
    QCOMPARE(QFileInfo(fromSource.toLocalFile()).fileName(), QStringLiteral("README.md"));
    QVERIFY(QFileInfo::exists(fromSource.toLocalFile()));
    // The prefix has no README yet, so an answer inside it would name a file that does not exist.
    QVERIFY(!fromSource.toLocalFile().startsWith(prefix.path()));

    const QString docs = prefix.path() + QStringLiteral("/share/doc/qdv");
    QVERIFY(QDir().mkpath(docs));
    QFile readme(docs + QStringLiteral("/README.md"));
    QVERIFY(readme.open(QIODevice::WriteOnly));
    readme.close();
    // The same argument now gives another answer, so makerUrl() has to look at the disk on each
    // call and not keep its first result.
    QCOMPARE(makerUrl(bin), QUrl::fromLocalFile(docs + QStringLiteral("/README.md")).toString());
}

void TestAbout::okAndEscapeClose()
{
    test::about().show();
    test::about().cmdOK->click();
    QVERIFY(!windows::aboutExists());
    // The first window is gone, so this makes a new one. The reference must not be used after
    // Escape closes that one too.
    AboutWindow &again = test::about();
    again.show();
    QTest::keyClick(&again, Qt::Key_Escape);
    QVERIFY(!windows::aboutExists());
}

void TestAbout::ownedByTheControllerOnScreen_data()
{
    QTest::addColumn<bool>("controllerShown");
    QTest::newRow("controller on screen") << true;
    QTest::newRow("controller not shown") << false;
}

// Shown while the controller is on screen, the window is transient for it (a
// window manager keeps it above the controller and out of the task bar); with
// no controller on screen it stays a window of its own.
void TestAbout::ownedByTheControllerOnScreen()
{
    QFETCH(bool, controllerShown);
    Controller &controller = test::controller();
    // Set before the About window is shown, because the owner depends on whether the controller is
    // on screen at that moment.
    controller.setVisible(controllerShown);
    AboutWindow &about = test::about();
    about.show();
    // Read while the About window still exists. The pointer is to the controller's window, which
    // hide() below does not destroy, so it can be compared after both windows are put away.
    QWindow *owner = about.windowHandle()->transientParent();
    windows::unloadAbout();
    controller.hide();
    QCOMPARE(owner, controllerShown ? controller.windowHandle() : nullptr);
}

QTEST_MAIN(TestAbout)
#include "test_about.moc"
