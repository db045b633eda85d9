/*
 * Joins the host's dialog, the PDF renderer and the host's file writer, in that order.
 */
#include "documents/protocols/SavePdf.h"

#include "documents/pdf/PdfRenderer.h"
#include "host/DialogService.h"
#include "host/FileService.h"

namespace plyx {

using namespace Qt::StringLiterals;

std::optional<QString> savePdfDocument(const pdf::Document& document, const QString& baseName,
                                       const HostServices& host)
{
    const std::optional<QString> path =
        host.dialogs->saveDialog(u"Сохранить протокол"_s, {FileFilter{u"PDF"_s, {u"pdf"_s}}}, baseName + u".pdf"_s);
    if (!path)
        return std::nullopt;
    // Rendering finishes before the chosen path is touched, so a rendering error leaves a file
    // already there as it was.
    const QByteArray bytes = pdf::renderPdf(document).bytes;
    host.files->writeFile(*path, bytes);
    return path;
}

} // namespace plyx
