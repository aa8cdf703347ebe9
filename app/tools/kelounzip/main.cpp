// Restore program: checks a backup archive and puts it in place of a company-year folder.
#include "app/espanol.h"
#include "app/herramientas.h"

#include <QApplication>
#include <memory>

int main(int argc, char **argv) {
    // unattended runs need no display
    std::unique_ptr<QCoreApplication> app;
    if (herramientas::desatendido(argc, argv)) {
        app = std::make_unique<QCoreApplication>(argc, argv);
    } else {
        auto *ventanas = new QApplication(argc, argv);
        instala_espanol(*ventanas);
        app.reset(ventanas);
    }
    return herramientas::programa_restauracion(app->arguments().mid(1));
}
