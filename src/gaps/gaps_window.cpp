// SPDX-License-Identifier: GPL-3.0-or-later
#include "gaps_window.h"

#include "errors.h"
#include "gap_scan.h"
#include "program_icon.h"
#include "windows.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qdv {

namespace {

    // The columns, as qdvtool prints them.
    const char *const kColumns[] = { "kind", "from", "to", "time", "seconds", "frames" };
    // The window's first size, in pixels.
    constexpr QSize firstSize(460, 320);
    // Where a row's frame is kept in its item.
    constexpr int frameRole = Qt::UserRole;

    QString fixed(double v)
    {
        return QString::number(v, 'f', 6);
    }

    // A drop's frame is the one after the missing frames, a repeat's the first
    // frame that repeats: where the control bar marks them.
    qint64 frameOfRow(const media::Gap &gap)
    {
        return gap.kind == media::Gap::Drop ? gap.to : gap.from + 1;
    }

} // namespace

GapsWindow::GapsWindow()
    : AbstractGapsWindow(nullptr, Qt::Window)
    , m_status(new QLabel(this))
    , m_progress(new QProgressBar(this))
    , m_list(new QTreeWidget(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("gaps"));
    setWindowTitle(QStringLiteral("Q D V    [Gaps]"));
    setWindowIcon(programIcon());
    m_status->setObjectName(QStringLiteral("gapsStatus"));
    m_progress->setObjectName(QStringLiteral("gapsProgress"));
    m_list->setObjectName(QStringLiteral("gapsList"));
    QStringList headers;
    for (const char *column : kColumns)
        headers << QString::fromLatin1(column);
    m_list->setHeaderLabels(headers);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_progress);
    layout->addWidget(m_list, 1);
    resize(firstSize);
    connect(m_list, &QTreeWidget::itemActivated, this, &GapsWindow::rowActivated);
}

GapsWindow::~GapsWindow()
{
    m_scan.reset();
    windows::forget(this);
}

void GapsWindow::closeEvent(QCloseEvent *event)
{
    m_scan.reset(); // stops the walk at its next frame
    windows::forget(this);
    event->accept();
}

void GapsWindow::showGapsOf(const QString &path)
{
    if (m_scan && m_scan->path() == path)
        return;
    m_list->clear();
    m_done = false;
    m_progress->setRange(0, 0); // busy until the clip's frame count is known
    m_progress->show();
    m_status->setText(QStringLiteral("looking for gaps in %1").arg(QFileInfo(path).fileName()));
    m_scan = std::make_unique<GapScan>(path);
    connect(m_scan.get(), &GapScan::progressed, this, &GapsWindow::progressed);
    connect(m_scan.get(), &GapScan::finished, this, &GapsWindow::finished);
}

void GapsWindow::progressed(qint64 done, qint64 count)
{
    // The bar counts in thousandths: an hour-long clip's frames overflow no int.
    m_progress->setRange(0, 1000);
    m_progress->setValue(count > 0 ? int(done * 1000 / count) : 0);
}

void GapsWindow::finished(const std::vector<media::Gap> &gaps, const QString &failure)
{
    m_done = true;
    m_progress->hide();
    for (const media::Gap &gap : gaps) {
        auto *item
            = new QTreeWidgetItem(QStringList { QString::fromLatin1(media::gapKindName(gap.kind)),
                QString::number(gap.from), QString::number(gap.to), fixed(gap.time),
                fixed(gap.seconds), QString::number(gap.frames) });
        item->setData(0, frameRole, frameOfRow(gap));
        for (int column = 1; column < m_list->columnCount(); ++column)
            item->setTextAlignment(column, Qt::AlignRight);
        m_list->addTopLevelItem(item);
    }
    const QString name = m_scan ? QFileInfo(m_scan->path()).fileName() : QString();
    if (!failure.isEmpty())
        m_status->setText(QStringLiteral("%1: stopped, %2").arg(name, failure));
    else if (gaps.empty())
        m_status->setText(QStringLiteral("%1: no gaps or repeats").arg(name));
    else
        m_status->setText(QStringLiteral("%1: %2 gaps and repeats").arg(name).arg(gaps.size()));
}

void GapsWindow::goToRow(int row)
{
    rowActivated(m_list->topLevelItem(row));
}

// Only while the clip listed is the one open.
void GapsWindow::rowActivated(QTreeWidgetItem *item)
{
    if (!item || !m_scan)
        return;
    try {
        windows::controller().goToFrame(item->data(0, frameRole).toLongLong(), m_scan->path());
    } catch (const std::exception &error) {
        endHandler(__func__, error);
    }
}

} // namespace qdv
