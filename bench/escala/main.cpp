// What the user waits for on a large generated company, measured inside the real main
// window and paired with the engine's own command-line tool: sqlite3 on a company file,
// psql on a company kept on a PostgreSQL server (bench/escala/ejecuta.sh makes the company
// and calls this; ejecuta_pg.sh measures it on both engines):
//   bench_escala PROGRAMA [--corridas N] [--solo figura,figura...]
//       every screen opened through the main window's own menu action until its first page
//       is painted, a typing sequence with pauses in the quick filter, every report of the
//       large company to PDF, the opening of the next year; each figure is the median of N
//       runs (5 by default), each run paired with sqlite3 (or psql) running the same
//       statement right before it, on the same data
//   bench_escala PROGRAMA --memoria
//       peak resident memory with the largest lists fully read
//   bench_escala PROGRAMA --copia-al-servidor BASEDATOS
//       the open company of the program folder's files copied into that database of the
//       server libpq's settings name ("Copiar empresa al servidor": every row, checked), left
//       open there, and the program folder set to work on the server from then on
// The engine is the program folder's ([basedatos] in ajustes.ini).
// One line per figure: "figura programa_mediana min max cli_mediana razon cota veredicto".
#include "app/MDIPrincipal.h"
#include "app/arranque.h"
#include "companies/frmcierre.h"
#include "data/ajustes.h"
#include "data/basedatos.h"
#include "data/declaraciones.h"
#include "data/servidor.h"
#include "lists/frmlista.h"
#include "payments/consultas_cobros.h"
#include "payments/frmpagospendientes.h"
#include "views/informe.h"
#include "views/rejilla.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSet>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {

double ms(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; }

// Processor time of the main thread: on a loaded machine the wall-clock figures include the
// time the thread waited for a core; this is what the program itself spent.
double cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

QString fichero_bd() { return ruta_empresa + "brisoltgestion.mdb"; }

bool en_servidor() { return conexion.motor() == bd::Motor::PostgreSQL; }
const char *cli() { return en_servidor() ? "psql" : "sqlite3"; }
// A statement of the screens' dialect as the open company's engine runs it.
QString traduce(const QString &sql) { return bd::traduce_sql(sql, conexion.motor()); }

// What the command-line tool said when a statement failed: the figure is then no measure.
QString fallo_cli;

// sqlite3 on the company file, or psql on the company's schema, in a fresh process, every
// row written out (to nowhere), as the user would run it.
double cli_ms(const QString &sql, bool solo_lectura = true) {
    if (sql.isEmpty())
        return 0;
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    QStringList args;
    if (en_servidor()) {
        // libpq's own settings, with what ajustes.ini names over them, as the program connects
        const ajustes::Servidor s = ajustes::servidor();
        if (!s.servidor.isEmpty())
            args << "-h" << s.servidor;
        if (s.puerto > 0)
            args << "-p" << QString::number(s.puerto);
        if (!s.usuario.isEmpty())
            args << "-U" << s.usuario;
        if (!s.basedatos.isEmpty())
            args << "-d" << s.basedatos;
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert("PGOPTIONS", "-c search_path=" + conexion.esquema() + ",public" +
                                        (solo_lectura ? " -c default_transaction_read_only=on" : ""));
        p.setProcessEnvironment(entorno);
        args << "-X" << "-q" << "-v" << "ON_ERROR_STOP=1" << "-c" << sql;
    } else {
        if (solo_lectura)
            args << "-readonly";
        args << fichero_bd() << sql;
    }
    QElapsedTimer t;
    t.start();
    p.start(cli(), args);
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        fallo_cli = QString::fromLocal8Bit(p.readAllStandardError()).simplified().left(300);
    return ms(t);
}

double mediana(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The views that have painted since the last look: a screen's first page is on screen once
// its grid's view has painted rows.
class Pintados : public QObject {
public:
    QSet<QObject *> vistas;
    bool eventFilter(QObject *o, QEvent *e) override {
        if (e->type() == QEvent::Paint)
            if (auto *v = qobject_cast<QAbstractItemView *>(o->parent()); v && v->viewport() == o)
                vistas.insert(v);
        return false;
    }
};
Pintados *pintados = nullptr;

MDIPrincipal *principal = nullptr;

void espera_pintado(Rejilla *g) {
    QElapsedTimer limite;
    limite.start();
    while (!pintados->vistas.contains(g->vista_tabla()) && limite.elapsed() < 120000)
        QApplication::processEvents(QEventLoop::AllEvents);
}

// Runs the event loop for a while; returns the longest single pass, which is how long a
// key typed at its start would have waited.
// The longest step of the event loop in the last pause, in processor time of the main thread:
// what a key pressed at its start would wait on a quiet machine.
double paso_cpu = 0;

double pausa(int ms_pausa) {
    QElapsedTimer total;
    total.start();
    double peor = 0;
    paso_cpu = 0;
    while (total.elapsed() < ms_pausa) {
        QElapsedTimer t;
        t.start();
        const double cpu = cpu_ms();
        QApplication::processEvents(QEventLoop::AllEvents);
        peor = std::max(peor, ms(t));
        paso_cpu = std::max(paso_cpu, cpu_ms() - cpu);
    }
    return peor;
}

void menu(const char *accion) {
    auto *a = principal->findChild<QAction *>(accion);
    if (!a)
        qFatal("sin la entrada de menú %s", accion);
    a->trigger();
}

// The grid of the child window opened last.
Rejilla *rejilla_de(const QString &ventana) {
    QWidget *w = principal->hijo(ventana);
    if (!w)
        qFatal("no se abrió %s", qPrintable(ventana));
    if (auto *p = qobject_cast<frmpagospendientes *>(w))
        return p->GridEX1;
    return static_cast<frmlista *>(w)->GridEx;
}

void cierra_todo() {
    principal->cierra_hijos();
    pausa(50);
}

struct Figura {
    QString nombre, cota;
    std::function<bool(double p, double c)> cumple;
    std::vector<double> programa, cli, cpu;
    QString nota;
};

QString uptime() {
    QFile f("/proc/loadavg");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll()).section(' ', 0, 2);
}

void escribe(const Figura &f) {
    const double p = mediana(f.programa), c = mediana(f.cli);
    const auto [mn, mx] = std::minmax_element(f.programa.begin(), f.programa.end());
    const bool ok = f.cumple(p, c);
    std::printf("%s programa %.0f ms (%.0f–%.0f, %zu corridas; cpu del hilo principal %.0f ms); %s %.0f ms; "
                "razon %s; cota %s: %s; carga %s%s\n",
                qPrintable(f.nombre), p, *mn, *mx, f.programa.size(), mediana(f.cpu), cli(), c,
                c > 0 ? qPrintable(QString::number(p / c, 'f', 2)) : "-", qPrintable(f.cota),
                ok ? "cumple" : "SUPERA", qPrintable(uptime()), qPrintable(f.nota.isEmpty() ? "" : "; " + f.nota));
    if (!fallo_cli.isEmpty())
        std::printf("%s: %s FALLÓ, su cifra no vale: %s\n", qPrintable(f.nombre), cli(), qPrintable(fallo_cli));
    fallo_cli.clear();
    std::fflush(stdout);
}

Figura cota_cli(const QString &nombre) {
    return {nombre, QString("1,5 x %1 + 100 ms").arg(cli()), [](double p, double c) { return p <= 1.5 * c + 100; },
            {}, {}, {}};
}
Figura cota_fija(const QString &nombre, double limite, const QString &texto) {
    return {nombre, texto, [limite](double p, double) { return p <= limite; }, {}, {}, {}};
}

// One list screen through its menu entry, until its first page is painted.
void abre_pantalla(Figura &f, const char *accion, const QString &ventana, int corridas) {
    QString sql;   // the screen's statement, known once it has been opened the first time
    for (int i = 0; i < corridas; ++i) {
        cierra_todo();
        if (!sql.isEmpty())
            f.cli.push_back(cli_ms(sql));
        pintados->vistas.clear();
        const double cpu = cpu_ms();
        QElapsedTimer t;
        t.start();
        menu(accion);
        Rejilla *g = rejilla_de(ventana);
        espera_pintado(g);
        f.programa.push_back(ms(t));
        f.cpu.push_back(cpu_ms() - cpu);
        if (sql.isEmpty()) {
            sql = traduce(bd::en_orden_de_clave(conexion, g->origen()));
            f.cli.push_back(cli_ms(sql));
        }
    }
    cierra_todo();
}

void teclea(QWidget *w, QChar letra) {
    const int tecla = Qt::Key_A + (letra.toUpper().unicode() - 'A');
    QKeyEvent pulsa(QEvent::KeyPress, tecla, Qt::NoModifier, QString(letra));
    QApplication::sendEvent(w, &pulsa);
    QKeyEvent suelta(QEvent::KeyRelease, tecla, Qt::NoModifier, QString(letra));
    QApplication::sendEvent(w, &suelta);
}

// "gar" typed into the quick filter of an invoice list with pauses between the keys; the
// figure is the longest wait a key had or would have had (a key's own work until the grid
// painted, and the longest busy stretch during the pauses).
void tecleo(Figura &f, const char *accion, const QString &ventana, int corridas) {
    std::vector<double> teclas, pausas, pausas_cpu;
    for (int i = 0; i < corridas; ++i) {
        cierra_todo();
        menu(accion);
        auto *lista = static_cast<frmlista *>(principal->hijo(ventana));
        espera_pintado(lista->GridEx);
        pausa(1000);   // the list has settled, as after the user has looked at it
        lista->txtfiltro->setFocus();
        double tecla = 0, quieto = 0, cpu_tecla = 0, cpu_quieto = 0;
        for (QChar letra : QStringLiteral("gar")) {
            pintados->vistas.clear();
            const double cpu = cpu_ms();
            QElapsedTimer t;
            t.start();
            teclea(lista->txtfiltro, letra);
            espera_pintado(lista->GridEx);
            tecla = std::max(tecla, ms(t));
            cpu_tecla = std::max(cpu_tecla, cpu_ms() - cpu);
            quieto = std::max(quieto, pausa(700));
            cpu_quieto = std::max(cpu_quieto, paso_cpu);
        }
        teclas.push_back(tecla);
        pausas.push_back(quieto);
        pausas_cpu.push_back(cpu_quieto);
        f.programa.push_back(std::max(tecla, quieto));
        f.cpu.push_back(cpu_tecla);
        f.cli.push_back(0);
    }
    f.nota = QString("la tecla más lenta %1 ms, el paso más largo en las pausas %2 ms (cpu %3 ms) (medianas)")
                 .arg(mediana(teclas), 0, 'f', 0)
                 .arg(mediana(pausas), 0, 'f', 0)
                 .arg(mediana(pausas_cpu), 0, 'f', 0);
    cierra_todo();
}

// The statements of a template that stand on their own (not run per parent row), with
// every record selected: what sqlite3 can run of a report.
QString sentencias_plantilla(const QString &rpt) {
    QFile f(rpt);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString todo;
    QString actual;
    bool en_sql = false, hija = false;
    auto cierra = [&] {
        if (!actual.trimmed().isEmpty() && !hija)
            todo += traduce(QString(actual).replace("{seleccion}", "1=1")) + ";\n";
        actual.clear();
    };
    for (const QString &l : QString::fromUtf8(f.readAll()).split('\n')) {
        if (l.startsWith('[')) {
            cierra();
            en_sql = hija = false;
            if (l.startsWith("[pagina"))
                break;
            continue;
        }
        if (l.startsWith("padre"))
            hija = true;
        if (l.startsWith("sql")) {
            en_sql = true;
            continue;
        }
        if (en_sql && (l.startsWith(' ') || l.isEmpty()))
            actual += l + '\n';
        else if (en_sql) {
            cierra();
            en_sql = false;
        }
    }
    cierra();
    return todo;
}

void informe(Figura &f, const QString &rpt, const QString &formula, int corridas) {
    const QString sql = sentencias_plantilla(ruta_empresa + rpt);
    for (int i = 0; i < corridas; ++i) {
        f.cli.push_back(cli_ms(sql));
        informes::Peticion p;
        p.fichero = ruta_empresa + rpt;
        p.formula = formula;
        const double cpu = cpu_ms();
        QElapsedTimer t;
        t.start();
        // left in the program folder, to be looked at
        informes::genera_pdf(p, ajustes::carpeta_programa() + rpt + ".pdf");
        f.programa.push_back(ms(t));
        f.cpu.push_back(cpu_ms() - cpu);
    }
}

// What the CLI's year opening does to the copy n: the old invoices out and the due items
// paid in full removed with their payments.
QString apertura_borrados(const QString &n) {
    return QString("delete from n.facturas; delete from n.emision_facturas; delete from n.lineasfac;"
                   "create temp table pagados as select f.idpendiente, f.idfactura, f.idorden, f.tipofactura"
                   " from n.pagos_pendientes f join (select idfactura, idorden, tipofactura,"
                   " sum(cast(round(cantidad * 100) as integer)) as c from n.pagos_pendientes where tipo = 'P'"
                   " group by idfactura, idorden, tipofactura) p using (idfactura, idorden, tipofactura)"
                   " where f.tipo = 'F' and p.c = cast(round(f.cantidad * 100) as integer);"
                   "delete from n.pagos_pendientes where tipo = 'P' and (idfactura, idorden, tipofactura) in"
                   " (select idfactura, idorden, tipofactura from pagados);"
                   "delete from n.pagos_pendientes where idpendiente in (select idpendiente from pagados);"
                   "update n.pagos_pendientes set asiento = asiento + 1;")
        .replace("n.", n + ".");
}

// The year opening as the program did it before it wrote the new year from the kept rows, a
// yardstick of the machine's state at the time. sqlite3: a copy of the file through the engine.
// psql: a new schema holding a copy of every table, undone at the end as the program's own
// opening is undone after it.
QString apertura_cli(const QString &copia) {
    if (!en_servidor())
        return "vacuum into '" + copia + "'; attach '" + copia + "' as n; begin;" + apertura_borrados("n") + "commit;";
    QSqlQuery q(conexion.db());
    q.exec("select table_name from information_schema.tables where table_schema = current_schema() and "
           "table_type = 'BASE TABLE'");
    QString sql = "begin; create schema bench_apertura;";
    while (q.next())
        sql += QString("create table bench_apertura.%1 as table %1;").arg(q.value(0).toString());
    return sql + apertura_borrados("bench_apertura") + "rollback;";
}

// Time the main thread has spent ready to run but waiting for a core (schedstat, in ms): the
// wall time minus this is what the run would take on a machine with a core free.
double espera_nucleo_ms() {
    QFile f("/proc/thread-self/schedstat");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return QString::fromLatin1(f.readAll()).section(' ', 1, 1).toDouble() / 1e6;
}

// Bytes this process has sent to the disk so far (write_bytes of /proc/self/io).
double escrito_mb() {
    QFile io("/proc/self/io");
    if (io.open(QIODevice::ReadOnly))
        for (const QByteArray &l : io.readAll().split('\n'))
            if (l.startsWith("write_bytes:"))
                return l.mid(12).trimmed().toDouble() / (1024.0 * 1024.0);
    return 0;
}

// The next year opened and taken away again, so that every run opens the same year.
void apertura(Figura &f, int corridas) {
    espera_ms_por_segundo = 1000;
    bd::Conexion indice;
    indice.open(cadena_indice());
    const QString anyo = indice.escalar("select ejercicio from empresas where abierta = true").toString();
    const QString siguiente = QString::number(anyo.toInt() + 1);
    const QString carpeta = ruta_empresa.chopped(5) + siguiente;
    // the program pauses a second on a file only
    const double pausa_ms = en_servidor() ? 0 : 1000;
    std::vector<double> escrito, sin_espera;
    for (int i = 0; i < corridas; ++i) {
        const QString copia = QDir::tempPath() + "/bench_escala_apertura.mdb";
        QFile::remove(copia);
        f.cli.push_back(cli_ms(apertura_cli(copia), false));
        QFile::remove(copia);
        cierra_todo();
        conexion.close();   // as the main window does before the screen
        {
            frmcierre c;
            c.show();
            QApplication::processEvents();
            const double cpu = cpu_ms(), mb = escrito_mb(), cola = espera_nucleo_ms();
            QElapsedTimer t;
            t.start();
            c.cmdaceptar->click();
            f.programa.push_back(ms(t) - pausa_ms);   // the program's own pause left out
            f.cpu.push_back(cpu_ms() - cpu);
            escrito.push_back(escrito_mb() - mb);
            sin_espera.push_back(f.programa.back() - (espera_nucleo_ms() - cola));
        }
        conexion.open(cadena_conexion);
        QDir(carpeta).removeRecursively();
        if (en_servidor())
            servidor::borra_esquema(bd::esquema_para(carpeta + "/"));
        indice.execute("delete from empresas where ruta = ?", {carpeta + "/"});
    }
    f.nota = QString("%1; sin la espera por un núcleo %2 ms; escritos a disco %3 MB (medianas)")
                 .arg(pausa_ms > 0 ? "sin la pausa de 1 s" : "en el servidor no hay pausa")
                 .arg(mediana(sin_espera), 0, 'f', 0)
                 .arg(mediana(escrito), 0, 'f', 1);
}

// "Copiar empresa al servidor" of the company open in the program folder's files, timed; the
// company is left open on the server and the folder set to work there.
int copia_al_servidor(const QString &basedatos) {
    QString ruta, nombre, ejercicio;
    {
        bd::Conexion indice;
        indice.open(cadena_indice());
        bd::Recordset rs("select * from empresas where abierta = true", indice, bd::Cursor::SoloAvance);
        if (rs.EOF_()) {
            std::fprintf(stderr, "no hay ninguna empresa abierta en la carpeta\n");
            return 1;
        }
        ruta = rs.texto("ruta");
        nombre = rs.texto("Nombre");
        ejercicio = rs.texto("ejercicio");
    }
    ajustes::fija("basedatos/motor", "postgresql");
    ajustes::fija("basedatos/basedatos", basedatos);
    servidor::prepara(ajustes::carpeta_recursos() + "mantenimiento.mdb");
    const QString esquema = bd::esquema_para(ruta);
    const double cpu = cpu_ms();
    QElapsedTimer t;
    t.start();
    const QList<servidor::Recuento> r = servidor::copia_fichero(ruta + "brisoltgestion.mdb", esquema, nombre, ruta,
                                                                ejercicio);
    const double total = ms(t);
    const double cpu_total = cpu_ms() - cpu;
    qint64 filas = 0;
    for (const servidor::Recuento &c : r)
        filas += c.filas;
    bd::Conexion indice;
    indice.open(cadena_indice());
    indice.execute("update empresas set abierta = 0");
    indice.execute("update empresas set abierta = 1 where ruta = ?", {ruta});
    std::printf("copia_al_servidor programa %.0f ms (cpu del hilo principal %.0f ms); %lld tablas, %lld filas, "
                "filas e importes comprobados por el programa; carga %s\n",
                total, cpu_total, static_cast<long long>(r.size()), static_cast<long long>(filas),
                qPrintable(uptime()));
    std::printf("esquema %s\n", qPrintable(esquema));
    return 0;
}

double vmhwm_mb() {
    QFile estado("/proc/self/status");
    if (estado.open(QIODevice::ReadOnly))
        for (const QByteArray &l : estado.readAll().split('\n'))
            if (l.startsWith("VmHWM:"))
                return l.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    ajustes::fija_carpeta_programa(QString::fromLocal8Bit(argv[1]));
    const QStringList args = QApplication::arguments();
    const bool memoria = args.contains("--memoria");
    int corridas = 5;
    if (int i = args.indexOf("--corridas"); i > 0 && i + 1 < args.size())
        corridas = std::max(1, args[i + 1].toInt());
    QStringList solo;
    if (int i = args.indexOf("--solo"); i > 0 && i + 1 < args.size())
        solo = args[i + 1].split(',');
    auto quiere = [&](const char *n) { return solo.isEmpty() || solo.contains(n); };
    // the company connection is a global: closed while Qt is still there
    const auto cierra = qScopeGuard([] { conexion.close(); });

    try {
        if (int i = args.indexOf("--copia-al-servidor"); i > 0 && i + 1 < args.size())
            return copia_al_servidor(args[i + 1]);
        {
            bd::Conexion indice;
            indice.open(cadena_indice());
            if (abre_empresa_abierta(indice).isEmpty())
                return 1;
        }
        Pintados p;
        pintados = &p;
        app.installEventFilter(&p);
        MDIPrincipal ventana;
        principal = &ventana;
        ventana.habilita_menus_empresa(true);
        ventana.resize(1280, 800);
        ventana.show();
        pausa(200);

        if (memoria) {
            // the largest lists, every row held
            menu("mnuCobrosypagos");
            Rejilla *cobros = rejilla_de("frmpagospendientes");
            espera_pintado(cobros);
            // the rest read apart while the window waits for keys: the step that takes the rows
            // in, and the longest of the others (the screen's own work after the first paint)
            const int total = conexion.escalar("select count(*) from pagos_pendientes where tipo='F' and "
                                               "tipofactura='emitida'").toInt();
            double union_filas = 0, cpu_union = 0, otro = 0, cpu_otro = 0;
            QElapsedTimer lectura;
            lectura.start();
            while (cobros->filas_leidas() < total && lectura.elapsed() < 300000) {
                const int antes = cobros->filas_leidas();
                QElapsedTimer t;
                t.start();
                const double cpu = cpu_ms();
                QApplication::processEvents(QEventLoop::AllEvents);
                const bool une = cobros->filas_leidas() != antes;
                (une ? union_filas : otro) = std::max(une ? union_filas : otro, ms(t));
                (une ? cpu_union : cpu_otro) = std::max(une ? cpu_union : cpu_otro, cpu_ms() - cpu);
            }
            std::printf("resto_cobros %d filas leídas aparte en %.0f ms; el paso que las añade %.0f ms (cpu %.0f ms), "
                        "el paso más largo de los demás %.0f ms (cpu %.0f ms); cota 50 ms por tecla\n",
                        cobros->filas_leidas(), ms(lectura), union_filas, cpu_union, otro, cpu_otro);
            cobros->filas();
            pausa(500);
            const double solo_cobros = vmhwm_mb();
            menu("mnuFacturas");
            Rejilla *facturas = rejilla_de("frmfacturas");
            espera_pintado(facturas);
            facturas->filas();
            pausa(500);
            std::printf("memoria_cobros %.0f MB (Cobros y pagos %d filas leídas); cota 300 MB: %s\n", solo_cobros,
                        cobros->filas(), solo_cobros <= 300 ? "cumple" : "SUPERA");
            std::printf("memoria_listas %.0f MB (Cobros y pagos %d filas y Facturas %d filas leídas); cota 300 MB: %s; "
                        "carga %s\n",
                        vmhwm_mb(), cobros->filas(), facturas->filas(), vmhwm_mb() <= 300 ? "cumple" : "SUPERA",
                        qPrintable(uptime()));
            return 0;
        }

        struct Pantalla {
            const char *figura, *accion, *ventana;
        };
        for (const Pantalla &s : {Pantalla{"abrir_clientes", "mnuClientes", "frmclientes"},
                                  Pantalla{"abrir_facturas", "mnuFacturas", "frmfacturas"},
                                  Pantalla{"abrir_emision_facturas", "mnuEmisiondeFacturas", "frmfacturas2"},
                                  Pantalla{"abrir_cobros_y_pagos", "mnuCobrosypagos", "frmpagospendientes"}})
            if (quiere(s.figura)) {
                Figura f = cota_cli(s.figura);
                abre_pantalla(f, s.accion, s.ventana, corridas);
                escribe(f);
            }
        if (quiere("tecleo_facturas")) {
            Figura f = cota_fija("tecleo_facturas", 50, "50 ms por tecla");
            tecleo(f, "mnuFacturas", "frmfacturas", corridas);
            escribe(f);
        }
        if (quiere("tecleo_emision_facturas")) {
            Figura f = cota_fija("tecleo_emision_facturas", 50, "50 ms por tecla");
            tecleo(f, "mnuEmisiondeFacturas", "frmfacturas2", corridas);
            escribe(f);
        }

        // the reports as the screens ask for them: no row selected in the invoice lists
        // (every invoice); the collections listings for every party of the list
        QString partes;
        if (quiere("pendientes_de_cobro_pdf") || quiere("todos_de_cobro_pdf")) {
            menu("mnuCobrosypagos");
            auto *cobros = static_cast<frmpagospendientes *>(principal->hijo("frmpagospendientes"));
            espera_pintado(cobros->GridEX1);
            partes = cobros->formula_listado(OpcionListado::Pendientes);
            cierra_todo();
        }
        struct Informe {
            const char *figura, *rpt;
            QString formula;
        };
        for (const Informe &i : {Informe{"libro_iva_repercutido_pdf", "ivarepercutido.rpt", {}},
                                 Informe{"libro_iva_soportado_pdf", "ivasoportado.rpt", {}},
                                 Informe{"lista_facturas_pdf", "facturasiva.rpt", {}},
                                 Informe{"modelo_347_pdf", "facturas347.rpt", {}},
                                 Informe{"pendientes_de_cobro_pdf", "pendientescobro.rpt", partes},
                                 Informe{"todos_de_cobro_pdf", "todoscobro.rpt", partes}})
            if (quiere(i.figura)) {
                Figura f = cota_fija(i.figura, 10000, "10 s");
                // one report that cannot be made leaves the others and the opening to measure
                try {
                    informe(f, i.rpt, i.formula, corridas);
                    escribe(f);
                } catch (const informes::ErrorInforme &e) {
                    std::printf("%s sin medir: %s\n", i.figura, qPrintable(e.mensaje().simplified()));
                } catch (const bd::ErrorBD &e) {
                    std::printf("%s sin medir: %s\n", i.figura, qPrintable(e.descripcion().simplified()));
                }
                std::fflush(stdout);
            }

        // last: it closes and reopens the company connection
        if (quiere("apertura_ejercicio")) {
            Figura f = cota_fija("apertura_ejercicio", 5000, "5 s más la pausa");
            apertura(f, corridas);
            escribe(f);
        }
    } catch (const bd::ErrorBD &e) {
        std::fprintf(stderr, "%d %s\n", e.numero(), qPrintable(e.descripcion()));
        return 1;
    } catch (const informes::ErrorInforme &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.mensaje()));
        return 1;
    }
    return 0;
}
