#pragma once

#include <QString>

namespace plyx::assets {

// Registers the bundled fonts with the application's font database.
// REQUIRES: a QGuiApplication exists. Safe to call more than once.
// Returns the family name, or an empty string if the font data could not be loaded.
QString loadInterfaceFont(); // Golos Text, weights 400–700
QString loadDocumentFont();  // Roboto: regular, medium (used for bold), italic, medium italic
QString loadSymbolFont();    // the marks ⛔ ⚠ ✓, the interface font's fallback

} // namespace plyx::assets
