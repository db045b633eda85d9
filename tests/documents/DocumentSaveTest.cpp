// Saving a finished document: the save dialog's question, the written file,
// nothing on cancel, and a write failure reported.

#include "documents/certificates/CertificatesDocx.h"
#include "documents/spreadsheet/ResultWorkbook.h"
#include "host/Error.h"
#include "support/ScriptedSaveHost.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <functional>

namespace plyx::test {
namespace {

using namespace Qt::StringLiterals;

// One row per save function; the tests run the same steps for each and differ just in dialog
// title, filter and extension.
struct SaveCase {
    const char* name;
    std::function<std::optional<QString>(const QByteArray&, const QString&, const HostServices&)> save;
    QString title;
    FileFilter filter;
    QString extension;
};

const SaveCase kCases[] = {
    {"word", saveWordDocument, u"Сохранить в Word"_s, {u"Word"_s, {u"docx"_s}}, u".docx"_s},
    {"excel", saveWorkbookFile, u"Сохранить в Excel"_s, {u"Excel"_s, {u"xlsx"_s}}, u".xlsx"_s},
};

TEST(DocumentSaveTest, WritesThePickedFileOrNothingOnCancel)
{
    for (const SaveCase& c : kCases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ScriptedSaveHost saving;
        // The save functions receive finished bytes, so the content need not be a valid document.
        // It mixes control bytes with UTF-8 text to show that the file is written unchanged.
        const QByteArray bytes("PK\x03\x04 документ");

        const QString path = dir.filePath(u"документ"_s + c.extension);
        // The answer has to be queued before the call that asks for it. The picked name differs
        // from the suggested one, which proves that the user's choice decides where the file goes.
        saving.dialogs.queueSaveAnswer(path);
        EXPECT_EQ(c.save(bytes, u"Кубок — Спринт R4 — Протокол"_s, saving.host), path);
        EXPECT_EQ(readFile(path), bytes);
        ASSERT_EQ(saving.dialogs.saveQuestions().size(), 1u);
        const auto& question = saving.dialogs.saveQuestions().front();
        EXPECT_EQ(question.title, c.title);
        EXPECT_EQ(question.defaultPath, u"Кубок — Спринт R4 — Протокол"_s + c.extension);
        EXPECT_EQ(question.filters, std::vector<FileFilter>{c.filter});

        // An empty answer stands for a cancelled dialog. The folder listing below must then still
        // hold the first file and nothing else.
        saving.dialogs.queueSaveAnswer(std::nullopt);
        EXPECT_EQ(c.save(bytes, u"другое"_s, saving.host), std::nullopt);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"документ"_s + c.extension});
    }
}

TEST(DocumentSaveTest, WriteFailureIsReported)
{
    for (const SaveCase& c : kCases) {
        SCOPED_TRACE(c.name);
        ScriptedSaveHost saving;
        // The folder does not exist, so the dialog succeeds and the failure comes from writing,
        // which must surface as an Error and not as an empty result.
        saving.dialogs.queueSaveAnswer(u"/nonexistent-folder/документ"_s + c.extension);
        EXPECT_THROW(c.save(QByteArray("x"), u"документ"_s, saving.host), Error);
    }
}

} // namespace
} // namespace plyx::test
