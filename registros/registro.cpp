#include "registros/registro.h"
#include "registros/sistema.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimeZone>

namespace registros {

namespace {

// Error number of the records layer's refusals, next to the database layer's own.
constexpr int kErrorRegistro = 3800;

QSqlQuery consulta(bd::Conexion &cn, const QString &sql, const QVariantList &valores = {}) {
    QSqlQuery q(cn.db());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw bd::ErrorBD(q.lastError().nativeErrorCode().toInt(), q.lastError().text());
    // an empty text is stored as such; only an invalid QVariant becomes NULL
    for (const QVariant &v : valores)
        q.addBindValue(v.typeId() == QMetaType::QString && v.toString().isNull() ? QVariant(QStringLiteral("")) : v);
    if (!q.exec())
        throw bd::ErrorBD(q.lastError().nativeErrorCode().toInt(), q.lastError().databaseText());
    return q;
}

// Optional amounts are stored as null when absent.
QVariant importe_o_nulo(const std::optional<Importe> &i) {
    return i ? QVariant(importe_aeat(*i)) : QVariant();
}

// "123.45", "-3.1", "7": the agency's decimal notation back to cents.
Importe lee_importe(const QString &texto) {
    QString t = texto.trimmed();
    const bool negativo = t.startsWith('-');
    if (negativo || t.startsWith('+'))
        t = t.mid(1);
    const int punto = t.indexOf('.');
    const QString enteros = punto < 0 ? t : t.left(punto);
    const QString decimales = (punto < 0 ? QString() : t.mid(punto + 1)).leftJustified(2, '0').left(2);
    const qint64 c = enteros.toLongLong() * 100 + decimales.toLongLong();
    return Importe::centimos(negativo ? -c : c);
}

std::optional<Importe> lee_importe_opcional(const QVariant &v) {
    if (v.isNull())
        return std::nullopt;
    return lee_importe(v.toString());
}

QDate lee_fecha(const QString &texto) { return QDate::fromString(texto, "dd-MM-yyyy"); }

QString si_no(bool b) { return b ? QStringLiteral("S") : QString(); }

QString describe(const IdFactura &id) {
    return QString("%1 de %2").arg(id.num_serie, fecha_aeat(id.fecha));
}

// The last record of an invoice: its kind, or nothing.
std::optional<Tipo> ultimo_de(bd::Conexion &cn, const IdFactura &id) {
    QSqlQuery q = consulta(cn,
                           "SELECT tipo FROM registros_facturacion WHERE emisor = ? AND num_serie = ? "
                           "AND fecha_expedicion = ? ORDER BY numero DESC LIMIT 1",
                           {id.emisor.trimmed(), id.num_serie.trimmed(), fecha_aeat(id.fecha)});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString() == "alta" ? Tipo::Alta : Tipo::Anulacion;
}

void comprueba_id(const IdFactura &id) {
    if (id.emisor.trimmed().isEmpty())
        throw ErrorRegistro("La empresa no tiene NIF: sin él no se puede registrar la factura.");
    if (id.num_serie.trimmed().isEmpty())
        throw ErrorRegistro("La factura no tiene número.");
    if (!id.fecha.isValid())
        throw ErrorRegistro("La factura no tiene fecha de expedición.");
}

void guarda(bd::Conexion &cn, Registro &r) {
    const bool alta = r.tipo == Tipo::Alta;
    const IdFactura &id = r.factura();
    const DatosAlta &a = r.alta;
    const DatosAnulacion &n = r.anulacion;
    const SistemaInformatico &s = r.sistema;
    const QVariant nulo;
    consulta(cn,
             "INSERT INTO registros_facturacion (tipo, idfactura, emisor, num_serie, fecha_expedicion, "
             "nombre_emisor, tipo_factura, tipo_rectificativa, base_rectificada, cuota_rectificada, "
             "cuota_recargo_rectificada, fecha_operacion, descripcion, cuota_total, importe_total, "
             "subsanacion, rechazo_previo, sin_registro_previo, generado_por, motivo, "
             "anterior_emisor, anterior_num_serie, anterior_fecha, anterior_huella, "
             "sistema_nombre_razon, sistema_nif, sistema_nombre, sistema_id, sistema_version, "
             "sistema_instalacion, sistema_solo_verifactu, sistema_multi_ot, sistema_multiples_ot, "
             "generado, tipo_huella, huella) "
             "VALUES (?,?,?,?,?, ?,?,?,?,?, ?,?,?,?,?, ?,?,?,?,?, ?,?,?,?, ?,?,?,?,?, ?,?,?,?, ?,?,?)",
             {alta ? "alta" : "anulacion",
              r.idfactura() ? QVariant(r.idfactura()) : nulo,
              id.emisor.trimmed(), id.num_serie.trimmed(), fecha_aeat(id.fecha),
              alta ? a.nombre_emisor.trimmed() : QString(),
              alta ? a.tipo_factura : QString(),
              alta ? a.tipo_rectificativa : QString(),
              alta ? importe_o_nulo(a.base_rectificada) : nulo,
              alta ? importe_o_nulo(a.cuota_rectificada) : nulo,
              alta ? importe_o_nulo(a.cuota_recargo_rectificada) : nulo,
              alta && a.fecha_operacion ? QVariant(fecha_aeat(*a.fecha_operacion)) : nulo,
              alta ? a.descripcion : QString(),
              alta ? QVariant(importe_aeat(a.cuota_total)) : nulo,
              alta ? QVariant(importe_aeat(a.importe_total)) : nulo,
              alta ? si_no(a.subsanacion) : QString(),
              alta ? a.rechazo_previo : n.rechazo_previo,
              alta ? QString() : si_no(n.sin_registro_previo),
              alta ? QString() : n.generado_por,
              alta ? QString() : n.motivo,
              r.anterior.factura.emisor, r.anterior.factura.num_serie,
              r.anterior.primero() ? QString() : fecha_aeat(r.anterior.factura.fecha), r.anterior.huella,
              s.nombre_razon, s.nif, s.nombre, s.id, s.version, s.numero_instalacion, s.solo_verifactu,
              s.multi_ot, s.indicador_multiples_ot,
              fecha_hora_huso(r.generado), r.tipo_huella, r.huella});
    r.numero = cn.ultimo_id();
    if (!alta)
        return;
    for (int i = 0; i < a.desglose.size(); ++i) {
        const Detalle &d = a.desglose[i];
        consulta(cn,
                 "INSERT INTO registros_desglose (numero, orden, impuesto, clave_regimen, calificacion, exenta, "
                 "tipo, base, cuota, tipo_recargo, cuota_recargo) VALUES (?,?,?,?,?,?,?,?,?,?,?)",
                 {r.numero, i + 1, d.impuesto, d.clave_regimen, d.calificacion, d.exenta, importe_o_nulo(d.tipo),
                  importe_aeat(d.base), importe_o_nulo(d.cuota), importe_o_nulo(d.tipo_recargo),
                  importe_o_nulo(d.cuota_recargo)});
    }
    for (int i = 0; i < a.destinatarios.size(); ++i) {
        const Destinatario &d = a.destinatarios[i];
        consulta(cn,
                 "INSERT INTO registros_destinatarios (numero, orden, nombre, nif, codigo_pais, id_tipo, id) "
                 "VALUES (?,?,?,?,?,?,?)",
                 {r.numero, i + 1, d.nombre, d.nif, d.codigo_pais, d.id_tipo, d.id});
    }
    const auto referencias = [&](const QString &clase, const QList<IdFactura> &ids) {
        for (int i = 0; i < ids.size(); ++i)
            consulta(cn,
                     "INSERT INTO registros_referencias (numero, clase, orden, emisor, num_serie, fecha) "
                     "VALUES (?,?,?,?,?,?)",
                     {r.numero, clase, i + 1, ids[i].emisor.trimmed(), ids[i].num_serie.trimmed(),
                      fecha_aeat(ids[i].fecha)});
    };
    referencias("rectificada", a.rectificadas);
    referencias("sustituida", a.sustituidas);
}

// The record's own row: what its fingerprint and link are made of.
Registro de_fila(const QSqlQuery &q) {
    const auto v = [&](const char *campo) { return q.value(campo); };
    const auto t = [&](const char *campo) { return q.value(campo).toString(); };
    Registro r;
    r.numero = v("numero").toLongLong();
    r.tipo = t("tipo") == "alta" ? Tipo::Alta : Tipo::Anulacion;
    const IdFactura id{t("emisor"), t("num_serie"), lee_fecha(t("fecha_expedicion"))};
    const qint64 idfactura = v("idfactura").isNull() ? 0 : v("idfactura").toLongLong();
    if (r.tipo == Tipo::Alta) {
        DatosAlta &a = r.alta;
        a.idfactura = idfactura;
        a.id = id;
        a.nombre_emisor = t("nombre_emisor");
        a.tipo_factura = t("tipo_factura");
        a.tipo_rectificativa = t("tipo_rectificativa");
        a.base_rectificada = lee_importe_opcional(v("base_rectificada"));
        a.cuota_rectificada = lee_importe_opcional(v("cuota_rectificada"));
        a.cuota_recargo_rectificada = lee_importe_opcional(v("cuota_recargo_rectificada"));
        if (!v("fecha_operacion").isNull())
            a.fecha_operacion = lee_fecha(t("fecha_operacion"));
        a.descripcion = t("descripcion");
        a.cuota_total = lee_importe(t("cuota_total"));
        a.importe_total = lee_importe(t("importe_total"));
        a.subsanacion = t("subsanacion") == "S";
        a.rechazo_previo = t("rechazo_previo");
    } else {
        DatosAnulacion &n = r.anulacion;
        n.idfactura = idfactura;
        n.id = id;
        n.motivo = t("motivo");
        n.sin_registro_previo = t("sin_registro_previo") == "S";
        n.rechazo_previo = t("rechazo_previo");
        n.generado_por = t("generado_por");
    }
    r.anterior.factura = {t("anterior_emisor"), t("anterior_num_serie"), lee_fecha(t("anterior_fecha"))};
    r.anterior.huella = t("anterior_huella");
    r.sistema = {t("sistema_nombre_razon"), t("sistema_nif"), t("sistema_nombre"), t("sistema_id"),
                 t("sistema_version"), t("sistema_instalacion"), t("sistema_solo_verifactu"),
                 t("sistema_multi_ot"), t("sistema_multiples_ot")};
    // Kept with the offset it was stamped with, so that it prints back exactly.
    r.generado = QDateTime::fromString(t("generado"), Qt::ISODate);
    r.tipo_huella = t("tipo_huella");
    r.huella = t("huella");
    return r;
}

// The breakdown, recipients and references of an alta.
void lee_detalle(bd::Conexion &cn, Registro &r) {
    if (r.tipo != Tipo::Alta)
        return;
    QSqlQuery d = consulta(cn,
                           "SELECT impuesto, clave_regimen, calificacion, exenta, tipo, base, cuota, tipo_recargo, "
                           "cuota_recargo FROM registros_desglose WHERE numero = ? ORDER BY orden",
                           {r.numero});
    while (d.next())
        r.alta.desglose.append({d.value(0).toString(), d.value(1).toString(), d.value(2).toString(),
                                d.value(3).toString(), lee_importe_opcional(d.value(4)),
                                lee_importe(d.value(5).toString()), lee_importe_opcional(d.value(6)),
                                lee_importe_opcional(d.value(7)), lee_importe_opcional(d.value(8))});
    QSqlQuery de = consulta(cn,
                            "SELECT nombre, nif, codigo_pais, id_tipo, id FROM registros_destinatarios "
                            "WHERE numero = ? ORDER BY orden",
                            {r.numero});
    while (de.next())
        r.alta.destinatarios.append({de.value(0).toString(), de.value(1).toString(), de.value(2).toString(),
                                     de.value(3).toString(), de.value(4).toString()});
    QSqlQuery re = consulta(cn,
                            "SELECT clase, emisor, num_serie, fecha FROM registros_referencias WHERE numero = ? "
                            "ORDER BY clase, orden",
                            {r.numero});
    while (re.next()) {
        const IdFactura ref{re.value(1).toString(), re.value(2).toString(), lee_fecha(re.value(3).toString())};
        (re.value(0).toString() == "rectificada" ? r.alta.rectificadas : r.alta.sustituidas).append(ref);
    }
}

QList<Registro> lee_consulta(bd::Conexion &cn, const QString &sql, const QVariantList &valores,
                             bool detalle = true) {
    QList<Registro> r;
    {
        QSqlQuery q = consulta(cn, sql, valores);
        while (q.next())
            r.append(de_fila(q));
    }
    // Only once the rows are read: the server's driver drops the rest of a result that is
    // still being read when another statement runs on the connection.
    if (detalle)
        for (Registro &registro : r)
            lee_detalle(cn, registro);
    return r;
}

Registro nuevo(bd::Conexion &cn, Tipo tipo, const IdFactura &id) {
    Registro r;
    r.tipo = tipo;
    r.anterior = eslabon(cn, id.emisor.trimmed());
    r.sistema = sistema();
    r.generado = ahora();
    return r;
}

} // namespace

ErrorRegistro::ErrorRegistro(const QString &descripcion) : bd::ErrorBD(kErrorRegistro, descripcion) {}

// ---------------------------------------------------------------- formats

QString fecha_aeat(const QDate &fecha) { return fecha.toString("dd-MM-yyyy"); }

QString importe_aeat(Importe importe) {
    const qint64 c = importe.en_centimos();
    const qint64 a = c < 0 ? -c : c;
    return QString("%1%2.%3").arg(c < 0 ? "-" : "").arg(a / 100).arg(a % 100, 2, 10, QChar('0'));
}

QString fecha_hora_huso(const QDateTime &momento) {
    const int s = momento.offsetFromUtc();
    const int a = s < 0 ? -s : s;
    return momento.toString("yyyy-MM-ddTHH:mm:ss") +
           QString("%1%2:%3").arg(s < 0 ? '-' : '+').arg(a / 3600, 2, 10, QChar('0')).arg(a % 3600 / 60, 2, 10,
                                                                                           QChar('0'));
}

QDateTime ahora() {
    static const QTimeZone madrid("Europe/Madrid");
    QDateTime m = QDateTime::currentDateTime();
    // without the time-zone database, the system's own offset (the program runs in Spain)
    m = madrid.isValid() ? m.toTimeZone(madrid) : m.toOffsetFromUtc(m.offsetFromUtc());
    return m.addMSecs(-m.time().msec());
}

QString cadena_huella(const Registro &r) {
    const auto par = [](const QString &campo, const QString &valor) {
        return campo + '=' + valor.trimmed();
    };
    const IdFactura &id = r.factura();
    if (r.tipo == Tipo::Alta)
        return QStringList{par("IDEmisorFactura", id.emisor), par("NumSerieFactura", id.num_serie),
                           par("FechaExpedicionFactura", fecha_aeat(id.fecha)),
                           par("TipoFactura", r.alta.tipo_factura),
                           par("CuotaTotal", importe_aeat(r.alta.cuota_total)),
                           par("ImporteTotal", importe_aeat(r.alta.importe_total)),
                           par("Huella", r.anterior.huella),
                           par("FechaHoraHusoGenRegistro", fecha_hora_huso(r.generado))}
            .join('&');
    return QStringList{par("IDEmisorFacturaAnulada", id.emisor), par("NumSerieFacturaAnulada", id.num_serie),
                       par("FechaExpedicionFacturaAnulada", fecha_aeat(id.fecha)),
                       par("Huella", r.anterior.huella),
                       par("FechaHoraHusoGenRegistro", fecha_hora_huso(r.generado))}
        .join('&');
}

QString calcula_huella(const Registro &r) {
    return QString::fromLatin1(
        QCryptographicHash::hash(cadena_huella(r).toUtf8(), QCryptographicHash::Sha256).toHex().toUpper());
}

// ---------------------------------------------------------------- writing

std::optional<Registro> registra_alta(bd::Conexion &cn, const DatosAlta &datos) {
    if (!modo_verifactu(cn))
        return std::nullopt;
    // Desks recording at once on a server take turns: each chains to the record the one
    // before it wrote, never two to the same one.
    cn.reserva_numeracion();
    comprueba_id(datos.id);
    if (datos.desglose.isEmpty() || datos.desglose.size() > 12)
        throw ErrorRegistro("El desglose de la factura debe tener entre una y doce líneas.");
    const std::optional<Tipo> previo = ultimo_de(cn, datos.id);
    if (previo && !datos.subsanacion)
        throw ErrorRegistro(QString("La factura %1 ya está registrada.").arg(describe(datos.id)));
    if (datos.subsanacion && previo != Tipo::Alta)
        throw ErrorRegistro(QString("La factura %1 no tiene un registro de alta que subsanar.").arg(describe(datos.id)));
    Registro r = nuevo(cn, Tipo::Alta, datos.id);
    r.alta = datos;
    r.huella = calcula_huella(r);
    guarda(cn, r);
    return r;
}

std::optional<Registro> registra_anulacion(bd::Conexion &cn, const DatosAnulacion &datos) {
    if (!modo_verifactu(cn))
        return std::nullopt;
    cn.reserva_numeracion();
    comprueba_id(datos.id);
    const std::optional<Tipo> previo = ultimo_de(cn, datos.id);
    if (previo == Tipo::Anulacion)
        throw ErrorRegistro(QString("La factura %1 ya está anulada.").arg(describe(datos.id)));
    if (!previo && !datos.sin_registro_previo)
        throw ErrorRegistro(QString("La factura %1 no tiene registro de alta.").arg(describe(datos.id)));
    Registro r = nuevo(cn, Tipo::Anulacion, datos.id);
    r.anulacion = datos;
    r.huella = calcula_huella(r);
    guarda(cn, r);
    return r;
}

// ---------------------------------------------------------------- reading

bool tiene_registro(bd::Conexion &cn, qint64 idfactura) {
    return consulta(cn, "SELECT 1 FROM registros_facturacion WHERE idfactura = ? LIMIT 1", {idfactura}).next();
}

bool tiene_registro(bd::Conexion &cn, const IdFactura &id) { return ultimo_de(cn, id).has_value(); }

bool anulada(bd::Conexion &cn, const IdFactura &id) { return ultimo_de(cn, id) == Tipo::Anulacion; }

std::optional<Registro> ultimo(bd::Conexion &cn, const QString &nif) {
    QList<Registro> r = lee_consulta(
        cn, "SELECT * FROM registros_facturacion WHERE emisor = ? ORDER BY numero DESC LIMIT 1", {nif.trimmed()});
    if (r.isEmpty())
        return std::nullopt;
    return r.first();
}

Encadenamiento eslabon(bd::Conexion &cn, const QString &nif) {
    QSqlQuery q = consulta(cn,
                           "SELECT num_serie, fecha_expedicion, huella FROM registros_facturacion WHERE emisor = ? "
                           "ORDER BY numero DESC LIMIT 1",
                           {nif.trimmed()});
    if (!q.next()) {
        q = consulta(cn, "SELECT num_serie, fecha, huella FROM registros_cadena_previa WHERE emisor = ?",
                     {nif.trimmed()});
        if (!q.next())
            return {};
    }
    return {{nif.trimmed(), q.value(0).toString(), lee_fecha(q.value(1).toString())}, q.value(2).toString()};
}

std::optional<Registro> lee(bd::Conexion &cn, qint64 numero) {
    QList<Registro> r = lee_consulta(cn, "SELECT * FROM registros_facturacion WHERE numero = ?", {numero});
    if (r.isEmpty())
        return std::nullopt;
    return r.first();
}

QList<Registro> lee_desde(bd::Conexion &cn, qint64 desde, int maximo) {
    // All of them without a limit: the server takes no negative one.
    if (maximo < 0)
        return lee_consulta(cn, "SELECT * FROM registros_facturacion WHERE numero > ? ORDER BY numero", {desde});
    return lee_consulta(cn, "SELECT * FROM registros_facturacion WHERE numero > ? ORDER BY numero LIMIT ?",
                        {desde, maximo});
}

QList<Registro> de_factura(bd::Conexion &cn, qint64 idfactura) {
    return lee_consulta(cn, "SELECT * FROM registros_facturacion WHERE idfactura = ? ORDER BY numero", {idfactura});
}

int cuenta(bd::Conexion &cn) {
    QSqlQuery q = consulta(cn, "SELECT count(*) FROM registros_facturacion");
    return q.next() ? q.value(0).toInt() : 0;
}

// ---------------------------------------------------------------- mode

bool con_registros(bd::Conexion &cn) {
    return consulta(cn, "SELECT 1 FROM registros_facturacion UNION ALL SELECT 1 FROM registros_cadena_previa LIMIT 1")
        .next();
}

bool modo_verifactu(bd::Conexion &cn) {
    QSqlQuery q = consulta(cn, "SELECT activo FROM verifactu LIMIT 1");
    return !q.next() || q.value(0).toInt() != 0;
}

void fija_modo_verifactu(bd::Conexion &cn, bool activo) {
    if (activo == modo_verifactu(cn))
        return;
    // Once the company has records (this year or carried from the last), the chain goes on.
    if (!activo && con_registros(cn))
        throw ErrorRegistro("La empresa ya tiene registros de facturación: el modo VERI*FACTU no se puede "
                            "desactivar.");
    bd::Transaccion t(cn);
    if (consulta(cn, "SELECT 1 FROM verifactu").next())
        consulta(cn, "UPDATE verifactu SET activo = ?", {activo ? 1 : 0});
    else
        consulta(cn, "INSERT INTO verifactu (activo) VALUES (?)", {activo ? 1 : 0});
    t.confirma();
}

// ---------------------------------------------------------------- year opening

QList<Encadenamiento> eslabones(bd::Conexion &cn) {
    QStringList emisores;
    QSqlQuery q = consulta(cn, "SELECT emisor FROM registros_facturacion UNION "
                               "SELECT emisor FROM registros_cadena_previa");
    while (q.next())
        emisores << q.value(0).toString();
    QList<Encadenamiento> r;
    for (const QString &e : emisores)
        r << eslabon(cn, e);
    return r;
}

void anota_eslabones(bd::Conexion &nueva, const QList<Encadenamiento> &eslabones) {
    for (const Encadenamiento &e : eslabones)
        consulta(nueva, "INSERT INTO registros_cadena_previa (emisor, num_serie, fecha, huella) VALUES (?,?,?,?)",
                 {e.factura.emisor, e.factura.num_serie, fecha_aeat(e.factura.fecha), e.huella});
}

void abre_ejercicio(bd::Conexion &nueva) {
    static const QStringList tablas{"registros_referencias", "registros_destinatarios", "registros_desglose",
                                    "registros_facturacion", "registros_cadena_previa"};
    bd::Transaccion t(nueva);
    const QList<Encadenamiento> ultimos = eslabones(nueva);

    // The copied records belong to the old year's database, which keeps them. The guards are
    // lifted only inside this transaction and put back as they were.
    const bool servidor = nueva.motor() == bd::Motor::PostgreSQL;
    QStringList guardas;
    if (servidor) {
        // The copy's key checks wait for the commit; a table with checks pending cannot be altered.
        nueva.ejecuta_guion("SET CONSTRAINTS ALL IMMEDIATE");
        for (const QString &tabla : tablas)
            nueva.ejecuta_guion("ALTER TABLE " + tabla + " DISABLE TRIGGER USER");
    } else {
        QSqlQuery g = consulta(nueva, "SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND tbl_name IN "
                                      "('registros_referencias', 'registros_destinatarios', 'registros_desglose', "
                                      "'registros_facturacion', 'registros_cadena_previa')");
        QStringList nombres;
        while (g.next()) {
            nombres << g.value(0).toString();
            guardas << g.value(1).toString();
        }
        for (const QString &n : nombres)
            nueva.ejecuta_guion("DROP TRIGGER " + n);
    }
    for (const QString &tabla : tablas)
        nueva.ejecuta_guion("DELETE FROM " + tabla);
    anota_eslabones(nueva, ultimos);
    for (const QString &sql : guardas)
        nueva.ejecuta_guion(sql);
    if (servidor)
        for (const QString &tabla : tablas)
            nueva.ejecuta_guion("ALTER TABLE " + tabla + " ENABLE TRIGGER USER");
    t.confirma();
}

// ---------------------------------------------------------------- integrity

QString Comprobacion::texto() const {
    if (integra())
        return QString("Cadena íntegra: %1 registros comprobados.").arg(registros);
    return QString("La cadena de registros se rompe en el registro %1: %2").arg(roto).arg(motivo);
}

Comprobacion comprueba_cadena(bd::Conexion &cn) {
    Comprobacion c;
    QHash<QString, Encadenamiento> esperado;
    QSqlQuery p = consulta(cn, "SELECT emisor, num_serie, fecha, huella FROM registros_cadena_previa");
    while (p.next())
        esperado.insert(p.value(0).toString(), {{p.value(0).toString(), p.value(1).toString(),
                                                  lee_fecha(p.value(2).toString())},
                                                 p.value(3).toString()});
    // Read in pages so that a long chain does not sit in memory at once.
    qint64 desde = 0;
    for (;;) {
        const QList<Registro> pagina = lee_consulta(
            cn, "SELECT * FROM registros_facturacion WHERE numero > ? ORDER BY numero LIMIT 1000", {desde}, false);
        if (pagina.isEmpty())
            break;
        for (const Registro &r : pagina) {
            ++c.registros;
            const QString tipo = r.tipo == Tipo::Alta ? "alta" : "anulación";
            const QString cual = QString("%1 de la factura %2").arg(tipo, describe(r.factura()));
            const Encadenamiento e = esperado.value(r.factura().emisor);
            if (r.anterior.huella != e.huella || (!e.primero() && r.anterior.factura != e.factura)) {
                c.roto = r.numero;
                c.motivo = cual + ": no enlaza con el registro anterior.";
                return c;
            }
            if (calcula_huella(r) != r.huella) {
                c.roto = r.numero;
                c.motivo = cual + ": su huella no corresponde a sus datos.";
                return c;
            }
            esperado.insert(r.factura().emisor, {r.factura(), r.huella});
            desde = r.numero;
        }
    }
    return c;
}

} // namespace registros
