#include "app/MDIPrincipal.h"
#include "app/arranque.h"
#include "app/espanol.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    app.setApplicationName("Tornavel");
    instala_espanol(app);
    MDIPrincipal principal;
    if (!arranca(principal))
        return 0;
    principal.showMaximized();
    return ejecuta_bucle_principal();
}
