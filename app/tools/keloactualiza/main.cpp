// Table update program: brings a company database up to the template's schema.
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
    return herramientas::programa_tablas(app->arguments().mid(1));
}
