#include "companies/frmcierre.h"
#include "companies/apertura.h"
#include "app/arranque.h"
#include "app/controles.h"
#include "app/mensajes.h"
#include "data/ajustes.h"
#include "data/declaraciones.h"
#include "data/servidor.h"
#include "registros/envio.h"
#include "registros/registro.h"
#include "data/importe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVBoxLayout>

frmcierre::frmcierre(QWidget *padre) : QDialog(padre) {
    setObjectName("frmcierre");
    setWindowTitle("Apertura de Ejercicio");
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    lbltitulo = controles::cabecera("  APERTURA DE EJERCICIO", this);
    auto *nota = new QLabel("Se creará el ejercicio siguiente con los clientes, proveedores, tipos de IVA, "
                            "formas de pago y los cobros y pagos que queden pendientes. "
                            "El ejercicio actual no se modifica.",
                            this);
    nota->setWordWrap(true);

    QFont negrita = font();
    negrita.setBold(true);
    lblempresa = new QLabel(this);
    lblempresa->setObjectName("lblempresa");
    lblempresa->setFont(negrita);
    lblejercicio = new QLabel(this);
    lblejercicio->setObjectName("lblejercicio");
    lblejercicio->setFont(negrita);
    lblactual = new QLabel(this);
    lblactual->setObjectName("lblactual");
    lblactual->hide();

    auto *form = new QFormLayout;
    form->addRow("Empresa:", lblempresa);
    form->addRow("Ejercicio:", lblejercicio);

    lblstatus = new QLabel(this);
    lblstatus->setObjectName("lblstatus");
    bprog = new QProgressBar(this);
    bprog->setObjectName("bprog");
    bprog->hide();

    cmdaceptar = new QPushButton("&Aceptar", this);
    cmdaceptar->setObjectName("cmdaceptar");
    cmdcancelar = controles::boton("&Cancelar", "cmdcancelar", this);
    connect(cmdaceptar, &QPushButton::clicked, this, &frmcierre::cmdaceptar_Click);
    connect(cmdcancelar, &QPushButton::clicked, this, &frmcierre::cmdcancelar_Click);

    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(cmdaceptar);
    botones->addWidget(cmdcancelar);
    auto *capa = new QVBoxLayout(this);
    capa->addWidget(lbltitulo);
    capa->addWidget(nota);
    capa->addLayout(form);
    capa->addWidget(lblactual);
    capa->addWidget(lblstatus);
    capa->addWidget(bprog);
    capa->addLayout(botones);
    resize(440, 260);

    carga();
}

void frmcierre::carga() {
    try {
        bd::Conexion indice;
        indice.open(cadena_indice());
        bd::Recordset rs("SELECT * from empresas where abierta=true", indice, bd::Cursor::ClavesLectura);
        if (rs.EOF_()) {
            mensajes::error("No Hay ninguna empresa abierta", "Error", this);
            cmdaceptar->setEnabled(false);
            return;
        }
        lblempresa->setText(rs.texto("Nombre").toUpper());
        lblactual->setText(rs.texto("ejercicio"));
        lblejercicio->setText(QString::number(rs.texto("ejercicio").toInt() + 1));
    } catch (const bd::ErrorBD &e) {
        mensajes::error(e.texto(), "Error", this);
        cmdaceptar->setEnabled(false);
    }
}

void frmcierre::cmdcancelar_Click() { reject(); }

void frmcierre::estado(const QString &texto) {
    lblstatus->setText(texto);
    lblstatus->repaint();
}

void frmcierre::cmdaceptar_Click() {
    try {
        if (!abre_ejercicio())
            return;
        cmdaceptar->setEnabled(false);
        cmdcancelar->setText("Cerrar");
    } catch (const bd::ErrorBD &e) {
        estado({});
        bprog->hide();
        mensajes::error("No se ha podido abrir el nuevo ejercicio; no se ha creado nada.\n" + e.texto(),
                        "Error en el cierre", this);
    }
}

bool frmcierre::abre_ejercicio() {
    bd::Conexion indice;
    indice.open(cadena_indice());
    QString nombre, ejercicio;
    {
        bd::Recordset rs("SELECT * from empresas where abierta=true", indice, bd::Cursor::ClavesLectura);
        if (rs.EOF_()) {
            mensajes::error("No Hay ninguna empresa abierta", "Error", this);
            return false;
        }
        ruta_empresa = rs.texto("ruta");
        nombre = rs.texto("Nombre");
        ejercicio = rs.texto("ejercicio");
    }

    // The folder ends with the year and a separator; the new year's folder sits beside it.
    static const QRegularExpression forma(R"(^(.+/)(\d{4})/$)");
    const auto m = forma.match(ruta_empresa);
    bool es_numero = false;
    const int anyo = ejercicio.toInt(&es_numero);
    if (!m.hasMatch() || !es_numero || m.captured(2).toInt() != anyo)
        throw bd::ErrorBD(bd::ErrorFichero,
                          "La carpeta de la empresa no termina en el año del ejercicio: " + ruta_empresa);
    const int nuevo = anyo + 1;
    const QString carpeta_nombre = m.captured(1);
    const QString carpeta_nueva = carpeta_nombre + QString::number(nuevo);
    const QString ruta_nueva = carpeta_nueva + "/";
    // The index names the company as its folder is spelt: deleting the year later finds the
    // folder by that name.
    const QString nombre_carpeta = QFileInfo(carpeta_nombre.chopped(1)).fileName();

    const bool registrado =
        indice.escalar("select count(*) from empresas where ruta = ? or (Nombre = ? and ejercicio = ?)",
                       {ruta_nueva, nombre, QString::number(nuevo)})
            .toInt() > 0;
    if (registrado || QFileInfo::exists(carpeta_nueva)) {
        mensajes::error("Esta Empresa ya ha sido cerrada, si desea volver a cerrar\n"
                        "el ejercicio debe borrar el directorio de la empresa:\n" +
                            QDir::toNativeSeparators(ruta_nueva),
                        "Error en el cierre", this);
        return false;
    }

    // An opening killed halfway left its working folder behind; nothing else uses these.
    const QDir carpeta_empresa(carpeta_nombre);
    for (const QString &resto : carpeta_empresa.entryList({".apertura-*"}, QDir::Dirs | QDir::Hidden))
        QDir(carpeta_empresa.filePath(resto)).removeRecursively();

    if (indice.motor() == bd::Motor::PostgreSQL) {
        if (!abre_ejercicio_servidor(indice, nombre_carpeta, ruta_nueva, nuevo))
            return false;
        avisa_pendientes(anyo);
        return true;
    }

    const QString recursos = ajustes::carpeta_recursos();
    const QStringList plantillas = QDir(recursos).entryList({"*.rpt"}, QDir::Files, QDir::Name);
    bprog->setRange(1, plantillas.size() + 1);
    bprog->setValue(1);
    bprog->show();
    estado("Creando carpeta...");

    // The new year is built aside and moved into place only when every step succeeded.
    QTemporaryDir temporal(carpeta_nombre + ".apertura-XXXXXX");
    if (!temporal.isValid())
        throw bd::ErrorBD(bd::ErrorFichero, "No se puede crear la carpeta " + carpeta_nueva);
    QFile::setPermissions(temporal.path(), QFileInfo(ruta_empresa).permissions());
    const QString destino = temporal.path() + "/";
    estado("Creando la base de datos del nuevo ejercicio...");
    // Written from what the new year keeps, read in one transaction: consistent even while
    // someone has the old year open.
    apertura::construye(ruta_empresa + "brisoltgestion.mdb", destino + "brisoltgestion.mdb", nuevo);
    for (int i = 0; i < plantillas.size(); ++i) {
        estado("copiando fichero: " + plantillas[i]);
        if (!QFile::copy(recursos + plantillas[i], destino + plantillas[i]))
            throw bd::ErrorBD(bd::ErrorFichero, "No se puede copiar " + plantillas[i]);
        bprog->setValue(i + 2);
    }
    espera(1);

    if (!QDir().rename(temporal.path(), carpeta_nueva))
        throw bd::ErrorBD(bd::ErrorFichero, "No se puede crear la carpeta " + carpeta_nueva);
    temporal.setAutoRemove(false);

    // The index row goes last: it is what makes the new year exist.
    try {
        qint64 ultima = 0;
        {
            bd::Recordset rs("SELECT idempresa as ultima from empresas order by idempresa DESC", indice,
                             bd::Cursor::ClavesLectura);
            if (!rs.EOF_())
                ultima = rs.valor("ultima").toLongLong();
        }
        indice.execute("insert into empresas (Idempresa, Nombre, ruta, ejercicio, abierta) values (?, ?, ?, ?, ?)",
                       {ultima + 1, nombre_carpeta, ruta_nueva, QString::number(nuevo), false});
    } catch (...) {
        QDir(carpeta_nueva).removeRecursively();
        throw;
    }
    estado("NUEVO EJERCICIO '" + QString::number(nuevo) + "' CREADO CON ÉXITO.");
    avisa_pendientes(anyo);
    return true;
}

void frmcierre::avisa_pendientes(int anyo) {
    int n = 0;
    try {
        bd::Conexion cn;
        cn.open(cadena_empresa(ruta_empresa));
        n = registros::envio::pendientes(cn);
    } catch (const bd::ErrorBD &) {
        return;   // a year from before the billing records has none
    }
    if (n == 0)
        return;
    mensajes::informa(
        n == 1 ? QString("Queda 1 registro de facturación del ejercicio %1 sin enviar a la AEAT. Se guarda en ese "
                         "ejercicio y se enviará antes que los del nuevo, también con el nuevo ejercicio abierto.")
                     .arg(anyo)
               : QString("Quedan %1 registros de facturación del ejercicio %2 sin enviar a la AEAT. Se guardan en ese "
                         "ejercicio y se enviarán antes que los del nuevo, también con el nuevo ejercicio abierto.")
                     .arg(n)
                     .arg(anyo),
        "Apertura de Ejercicio", this);
}

bool frmcierre::abre_ejercicio_servidor(bd::Conexion &indice, const QString &nombre, const QString &ruta_nueva,
                                        int nuevo) {
    const QString recursos = ajustes::carpeta_recursos();
    const QStringList plantillas = QDir(recursos).entryList({"*.rpt"}, QDir::Files, QDir::Name);
    bprog->setRange(1, plantillas.size() + 1);
    bprog->setValue(1);
    bprog->show();
    estado("Creando el ejercicio en el servidor...");
    const QString esquema_nuevo = bd::esquema_para(ruta_nueva);
    {
        // Schema, copy, clearing and index row stand or fall together.
        bd::Transaccion t(indice);
        servidor::copia_esquema(indice, bd::esquema_para(ruta_empresa), esquema_nuevo);
        indice.ejecuta_guion("SET LOCAL search_path TO \"" + esquema_nuevo + "\", public");
        limpia_en(indice, nuevo);
        indice.ejecuta_guion("SET LOCAL search_path TO indice, public");
        indice.ejecuta_guion("LOCK TABLE empresas IN EXCLUSIVE MODE");
        const qint64 ultima = indice.escalar("select coalesce(max(idempresa), 0) from empresas").toLongLong();
        indice.execute("insert into empresas (Idempresa, Nombre, ruta, ejercicio, abierta) values (?, ?, ?, ?, ?)",
                       {ultima + 1, nombre, ruta_nueva, QString::number(nuevo), false});
        t.confirma();
    }
    // This desk's copy of the report templates; other desks make theirs on opening the year.
    QDir().mkpath(ruta_nueva);
    for (int i = 0; i < plantillas.size(); ++i) {
        estado("copiando fichero: " + plantillas[i]);
        QFile::copy(recursos + plantillas[i], ruta_nueva + plantillas[i]);
        bprog->setValue(i + 2);
    }
    estado("NUEVO EJERCICIO '" + QString::number(nuevo) + "' CREADO CON ÉXITO.");
    return true;
}

void frmcierre::limpia_en(bd::Conexion &cn, int anyo) {
    // without a WHERE the engine drops the tables' pages at once instead of row by row
    cn.execute("DELETE FROM facturas");
    cn.execute("DELETE FROM Emision_facturas");
    cn.execute("DELETE FROM lineasfac");
    // the billing records stay in the old year; the new one chains on from its last record
    registros::abre_ejercicio(cn);

    estado("Borrando cobros pendientes ...");
    const bool habia = cn.escalar("select count(*) from pagos_pendientes where tipo='F'").toLongLong() > 0;
    cn.ejecuta_guion("CREATE TEMP TABLE cierre_pagados AS " + apertura::pagados("pagos_pendientes") + ";" +
        "DELETE FROM pagos_pendientes WHERE tipo = 'P' AND EXISTS (SELECT 1 FROM cierre_pagados c "
        "WHERE pagos_pendientes.idfactura = c.idfactura AND pagos_pendientes.idorden = c.idorden "
        "AND pagos_pendientes.tipofactura = c.tipofactura);"
        "DELETE FROM pagos_pendientes WHERE idpendiente IN (SELECT idpendiente FROM cierre_pagados);"
        "DROP TABLE cierre_pagados;");
    if (habia)
        cn.execute("update pagos_pendientes set asiento=?", {anyo});
}
