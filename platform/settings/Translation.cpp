/*
 * Loads Qt's own Japanese translations from Qt's translations folder into app; the translator is
 * owned by app, or deleted at once when loading fails.
 */
#include "platform/settings/Translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace platform {

void UseJapaneseTranslation(QCoreApplication& app) {
  auto* qt = new QTranslator(&app);
  if (qt->load(QLocale(QLocale::Japanese, QLocale::Japan), "qt", "_",
               QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    app.installTranslator(qt);
  else
    delete qt;
}

}  // namespace platform
