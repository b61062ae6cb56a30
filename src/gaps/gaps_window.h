// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "abstract_gaps_window.h"
#include "frame_gaps.h"

#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QProgressBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace qdv {

class GapScan;

// The list of a clip's gaps and repeats: the rows of `qdvtool frames --gaps`,
// found in the background with a progress bar. A double click on a row goes
// to its frame through the controller. A window of its own, reached through
// the window registry; its close box destroys it and stops its scan.
class GapsWindow : public AbstractGapsWindow
{
    Q_OBJECT
public:
    GapsWindow();
    ~GapsWindow() override;

    // Lists the gaps of the clip at `path`; a scan of the same clip already
    // made or running is kept.
    void showGapsOf(const QString &path) override;

    // For tests: the rows shown, the scan's state.
    QTreeWidget *list() const { return m_list; }
    QProgressBar *progress() const { return m_progress; }
    QLabel *status() const { return m_status; }
    bool scanning() const { return m_scan != nullptr && !m_done; }
    void goToRow(int row);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void progressed(qint64 done, qint64 count);
    void finished(const std::vector<media::Gap> &gaps, const QString &failure);
    void rowActivated(QTreeWidgetItem *item);

    QLabel *m_status = nullptr;
    QProgressBar *m_progress = nullptr;
    QTreeWidget *m_list = nullptr;
    std::unique_ptr<GapScan> m_scan;
    bool m_done = false;
};

} // namespace qdv
