#include "app/espanol.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void instala_espanol(QApplication &app) {
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    const QString carpeta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char *nombre : {"qtbase_es", "qt_es"}) {
        auto *t = new QTranslator(&app);
        if (t->load(QString::fromLatin1(nombre), carpeta))
            app.installTranslator(t);
        else
            delete t;
    }
}
