#pragma once
class QApplication;
// Spanish locale (decimal comma) and Qt's own Spanish texts for its standard buttons and dialogs.
void instala_espanol(QApplication &app);
