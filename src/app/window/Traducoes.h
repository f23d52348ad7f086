#pragma once

#include <QStringList>

namespace caldoria::window {

// Qt's own texts (the file dialog's, the standard buttons') in Portuguese, as the rest of the window:
// Brazilian Portuguese always, and over it the user's own variant where Qt has its words, when
// LC_ALL, LC_MESSAGES or LANG name one; the few words Qt's catalogs lack come from here. Under a
// QApplication, before the first dialog. Gives the catalog files loaded, the last one asked first;
// none when Qt's translations are not installed, and the dialogs stay in English.
QStringList CarregarTraducoesDoQt();

}  // namespace caldoria::window
