// Build tool: writes the program folder's empty index (empresas.mdb) and the
// company template (mantenimiento.mdb) from the SQL and reference data in the repo.
#include "data/esquema.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        QTextStream(stderr) << "uso: tornavel_crea_bd CARPETA_CSV CARPETA_PROGRAMA\n";
        return 2;
    }
    const QString csv = QString::fromLocal8Bit(argv[1]);
    const QString destino = QString::fromLocal8Bit(argv[2]) + "/";
    try {
        esquema::crea(destino + "empresas.mdb", esquema::Tipo::Indice);
        esquema::crea_plantilla(destino + "mantenimiento.mdb", csv);
    } catch (const std::exception &e) {
        QTextStream(stderr) << "tornavel_crea_bd: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
