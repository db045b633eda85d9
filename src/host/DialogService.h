#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace plyx {

// A file-type filter of an open or save dialog: "PDF" with {"pdf"}.
struct FileFilter {
    QString name;
    QStringList extensions; // without the dot; empty means any file

    friend bool operator==(const FileFilter&, const FileFilter&) = default;
};

enum class MessageKind { Info, Warning, Error };

// The buttons of a message dialog: the preset pair Yes/No ("Да", "Нет"), a
// single OK button, an OK/Cancel pair or a Yes/No/Cancel triple, each with
// its own label. The dialog answers with the label of the button pressed;
// closing it without a button answers with the last one (No, Cancel, or the
// only button).
struct MessageButtons {
    enum class Set { YesNo, Ok, OkCancel, YesNoCancel };

    Set set = Set::YesNo;
    QStringList labels; // in display order, as many as the set has buttons

    static MessageButtons yesNo();
    static MessageButtons ok(const QString& okLabel);
    static MessageButtons okCancel(const QString& okLabel, const QString& cancelLabel);
    static MessageButtons yesNoCancel(const QString& yesLabel, const QString& noLabel, const QString& cancelLabel);

    // The answer when the dialog is closed without pressing a button.
    QString dismissLabel() const { return labels.isEmpty() ? QString() : labels.constLast(); }

    friend bool operator==(const MessageButtons&, const MessageButtons&) = default;
};

// The system's file and message dialogs. Every path a dialog returns becomes
// accessible to the file services for the rest of the run.
//
// The calls are modal and block until the user answers; they never throw.
// Thread safety: call from the user-interface thread only.
class DialogService {
public:
    virtual ~DialogService() = default;

    // Asks for one or, with `allowSeveral`, several existing files, or for a
    // folder with `pickDirectory`. `defaultPath` is the folder or file the
    // dialog starts at (may be empty). Returns the chosen absolute paths,
    // empty when cancelled.
    virtual QStringList openDialog(const QString& title, const std::vector<FileFilter>& filters,
                                   const QString& defaultPath, bool allowSeveral, bool pickDirectory) = 0;

    // Asks where to save. `defaultPath` may be a bare file name, which is
    // then suggested in the Documents folder. Returns the chosen absolute
    // path, nothing when cancelled.
    virtual std::optional<QString> saveDialog(const QString& title, const std::vector<FileFilter>& filters,
                                              const QString& defaultPath) = 0;

    // Shows a message and returns the label of the button pressed (see
    // MessageButtons for a dialog closed without one).
    virtual QString messageDialog(const QString& message, const QString& title, MessageKind kind,
                                  const MessageButtons& buttons) = 0;

protected:
    DialogService() = default;
    DialogService(const DialogService&) = default;
    DialogService& operator=(const DialogService&) = default;
};

} // namespace plyx
