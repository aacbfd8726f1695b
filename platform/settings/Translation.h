// Translation: Qt's own Japanese texts (the captions and buttons of the standard file and
// message dialogs) for the windows of the windowed programs, from Debian's
// qt6-translations-l10n; without them the dialogs speak English.
#pragma once

class QCoreApplication;

namespace platform {

// Installs Qt's Japanese translation into app when the machine has it; nothing otherwise.
void UseJapaneseTranslation(QCoreApplication& app);

}  // namespace platform
