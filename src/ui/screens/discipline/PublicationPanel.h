#pragma once

// The publication card of one category's result protocol: its status and
// warnings, publishing the preliminary protocol, approving it, moving the
// publication time, unlocking an official protocol with a reason, the
// automatic approval, the published versions with their differences and the
// change journal. Every action goes through the publication operations and
// the card re-reads on every change of the file, so an approval made by the
// background pass shows at once.
//
// Object names: "publicationPanel", "publicationTitleLabel",
// "publicationStatusBadge", "publicationMissingBadge", "publicationStateText",
// "publicationPendingText", "publishButton", "republishButton",
// "approveButton", "changeTimeButton", "unlockButton", "autoApproveCheck",
// "publicationVersionsToggle", "publicationVersionsList",
// "compareVersionButton_{n}" (n from 2), "versionChangesList",
// "publicationJournalToggle", "publicationJournalTable".
// Dialogs: "publishDialog" ("publishTimeField", "protestMinutesField",
// "publishAutoApproveCheck", "publishSummaryLabel", "publishConfirmButton"),
// "publicationTimeDialog" ("publicationTimeField", "publicationTimeSaveButton"),
// "unlockDialog" ("unlockReasonField", "unlockConfirmButton"); each with a
// "dialogCancelButton".

#include "core/entities.h"
#include "ui/Refresh.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;
class QVBoxLayout;

namespace plyx {
class CompetitionFile;
}

namespace plyx::ui {

struct AppContext;
class ClockTimeField;
class ModalDialog;

class PublicationPanel : public QWidget {
    Q_OBJECT
public:
    PublicationPanel(AppContext& ctx, CompetitionFile& file, const QString& discipline, CategoryId categoryId,
                     bool combined = false, QWidget* parent = nullptr);

    void refresh();

    // The buttons' actions, also for the keyboard and the tests.
    void openPublishDialog();
    void approve();
    void openTimeDialog();
    void openUnlockDialog();

    ModalDialog* publishDialog() const { return m_publishDialog; }
    ModalDialog* timeDialog() const { return m_timeDialog; }
    ModalDialog* unlockDialog() const { return m_unlockDialog; }

private:
    void buildDialogs();
    void updatePublishForm();
    void publish();
    void saveTime();
    void unlock();
    void refreshVersions();
    void refreshJournal();
    QString missingResultsTooltip(int& count) const;

    AppContext& m_ctx;
    CompetitionFile& m_file;
    QString m_discipline;
    CategoryId m_categoryId;
    bool m_combined;

    QLabel* m_statusBadge = nullptr;
    QLabel* m_missingBadge = nullptr;
    QLabel* m_stateText = nullptr;
    QLabel* m_pendingText = nullptr;
    QPushButton* m_publish = nullptr;
    QPushButton* m_republish = nullptr;
    QPushButton* m_changeTime = nullptr;
    QPushButton* m_approve = nullptr;
    QPushButton* m_unlock = nullptr;
    QCheckBox* m_autoApprove = nullptr;
    QToolButton* m_versionsToggle = nullptr;
    QWidget* m_versions = nullptr;
    QVBoxLayout* m_versionsLayout = nullptr;
    QToolButton* m_journalToggle = nullptr;
    QTableWidget* m_journal = nullptr;
    // What the versions list was built from: snapshot ids and the open comparison.
    std::vector<std::int64_t> m_shownSnapshots;
    std::int64_t m_openComparison = 0;

    ModalDialog* m_publishDialog = nullptr;
    ModalDialog* m_timeDialog = nullptr;
    ModalDialog* m_unlockDialog = nullptr;
    QPointer<ClockTimeField> m_publishTime;
    QPointer<QLineEdit> m_minutes;
    QPointer<QCheckBox> m_publishAuto;
    QPointer<QLabel> m_publishSummary;
    QPointer<QPushButton> m_publishConfirm;
    QPointer<ClockTimeField> m_newTime;
    QPointer<QPushButton> m_timeSave;
    QPointer<QLineEdit> m_reason;
    QPointer<QPushButton> m_unlockConfirm;

    RefreshScheduler m_refresh{this, [this] { refresh(); }};
};

} // namespace plyx::ui
