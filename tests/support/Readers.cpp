/*
 * Runs outside programs over generated documents and hands their output to the tests. A run writes
 * its input into a fresh temporary folder, starts the program, waits for it to end and then
 * collects what it printed; the folder is removed when the function returns. Poppler failures come
 * back as nullopt or -1, whereas pythonReadBack() reports failures to gtest itself.
 */
#include "support/Readers.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <map>

namespace plyx::test {

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as failure. The file is closed and flushed when it goes out of scope,
    // before a program is started on it.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

bool readersRequired()
{
    const QByteArray value = qgetenv("PLYX_REQUIRE_READERS");
    return !value.isEmpty() && value != "0";
}

QString popplerMissing()
{
    // The search runs once per process, so a tool installed during the run is not noticed.
    static const QString missing = [] {
        QStringList absent;
        for (const char* tool : {"pdftotext", "pdfinfo", "pdffonts", "pdftoppm"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                absent.push_back(QString::fromLatin1(tool));
        return absent.isEmpty() ? QString()
                                : QStringLiteral("poppler-utils is not installed (missing %1)").arg(absent.join(u", "));
    }();
    return missing;
}

QString pythonModuleMissing(const QString& module, const QString& package)
{
    // Caches both outcomes by module name, so a suite with many tests starts python once per
    // module.
    static std::map<QString, bool> known;
    auto it = known.find(module);
    if (it == known.end()) {
        QProcess probe;
        probe.start(kPython, {QStringLiteral("-c"), QStringLiteral("import ") + module});
        // waitForFinished() also returns false when python cannot be started or runs past 30
        // seconds; a failed import shows up as a nonzero exit code.
        const bool present = probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit &&
                             probe.exitCode() == 0;
        it = known.emplace(module, present).first;
    }
    return it->second ? QString() : QStringLiteral("%1 is not installed (%2 cannot import %3)").arg(package, kPython, module);
}

std::optional<QString> popplerOutput(const QString& tool, const QByteArray& pdf, QStringList arguments,
                                     const QStringList& after)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("document.pdf"));
    if (!dir.isValid() || !writeBytes(path, pdf))
        return std::nullopt;
    // For page 2 in Layout mode the full call is: pdftotext -layout -f 2 -l 2 document.pdf -,
    // where the last dash sends the text to standard output.
    arguments.push_back(path);
    arguments += after;
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

std::optional<QString> pdfText(const QByteArray& pdf, int page, PdfTextMode mode)
{
    QStringList arguments;
    if (mode == PdfTextMode::Layout)
        arguments << QStringLiteral("-layout");
    else if (mode == PdfTextMode::Raw)
        arguments << QStringLiteral("-raw");
    // Zero or a negative page adds no range, so the whole document is read.
    if (page > 0)
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    return popplerOutput(QStringLiteral("pdftotext"), pdf, arguments, {QStringLiteral("-")});
}

int pdfPageCount(const QByteArray& pdf)
{
    const std::optional<QString> info = popplerOutput(QStringLiteral("pdfinfo"), pdf);
    if (!info)
        return -1;
    for (const QString& line : info->split(u'\n'))
        if (line.startsWith(u"Pages:"))
            return line.mid(6).trimmed().toInt();
    return -1;
}

QJsonObject pythonReadBack(const char* script, const QByteArray& document, const QString& fileName)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(fileName);
    const QString scriptPath = dir.filePath(QStringLiteral("read_back.py"));
    if (!dir.isValid() || !writeBytes(file, document) || !writeBytes(scriptPath, QByteArray(script))) {
        ADD_FAILURE() << "cannot write the document for python";
        return {};
    }
    QProcess python;
    python.start(kPython, {scriptPath, file});
    if (!python.waitForFinished(60000)) {
        ADD_FAILURE() << "python did not finish";
        return {};
    }
    const QByteArray out = python.readAllStandardOutput();
    // Does not return on a bad exit code, so the failure output holds both python's error text and
    // the JSON error. Output that is not a JSON object yields an empty object.
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(out, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return json.object();
}

} // namespace plyx::test
