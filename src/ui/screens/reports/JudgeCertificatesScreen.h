#pragma once

// The judges' certificates on screen: the warnings, the list of
// certificates to be written (number, judge, category, positions) and
// "Сохранить в Word", which writes them all into one document, two to an A4
// sheet. Recomputed after every change of the competition.
//
// Object names: "judgeCertificatesScreen", "backButton", "saveWordButton",
// "certificatesPage"; "certificateIssuesCard" (IssueList
// "certificateIssueList"); "certificatesCard" with "noCertificatesLabel"
// and "certificatesTable".

#include "ui/Refresh.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace plyx {
class CompetitionFile;
}

namespace plyx::ui {

struct AppContext;
class IssueList;

class JudgeCertificatesScreen : public QWidget {
    Q_OBJECT
public:
    JudgeCertificatesScreen(AppContext& ctx, CompetitionFile& file, std::function<void()> back,
                            QWidget* parent = nullptr);

    void refresh();
    // "Сохранить в Word".
    void saveWord();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    AppContext& m_ctx;
    CompetitionFile& m_file;
    std::function<void()> m_back;
    QPushButton* m_save = nullptr;
    IssueList* m_issues = nullptr;
    QLabel* m_empty = nullptr;
    QTableWidget* m_table = nullptr;
    RefreshScheduler m_refresh{this, [this] { refresh(); }};
};

} // namespace plyx::ui
