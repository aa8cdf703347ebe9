#include "fiscal/modelo347.h"

#include "data/basedatos.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace fiscal {

namespace {

// Alphanumeric fields: capitals without accents (Ñ and Ç stay), left-aligned, blank-filled.
QByteArray alfa(const QString &texto, int largo) {
    QString t = texto.toUpper();
    QString r;
    for (QChar c : t) {
        if (c == QChar(0xD1) || c == QChar(0xC7)) {
            r += c;
            continue;
        }
        const QString base = QString(c).normalized(QString::NormalizationForm_D);
        const QChar b = base.isEmpty() ? c : base[0];
        if ((b >= 'A' && b <= 'Z') || b.isDigit() || QStringLiteral(" ,.-&").contains(b))
            r += b;
        else
            r += ' ';
    }
    return r.simplified().left(largo).leftJustified(largo, ' ').toLatin1();
}

QByteArray numerico(qint64 n, int largo) { return QByteArray::number(n).rightJustified(largo, '0').right(largo); }

// Signed amounts: 'N' for a negative one or a blank, then 13 digits of euros and 2 of cents.
QByteArray importe(Importe v) {
    const qint64 c = v.en_centimos();
    return QByteArray(1, c < 0 ? 'N' : ' ') + numerico(qAbs(c), 15);
}

} // namespace

QStringList Modelo347::nifs_incorrectos() const {
    QStringList r;
    for (const Declarado347 &d : declarados)
        if (!d.comprobacion.valido)
            r << QString("%1 (%2): %3").arg(d.nombre, d.clave == 'A' ? "proveedor" : "cliente", d.comprobacion.motivo);
    return r;
}

Modelo347 calcula_347(bd::Conexion &cn, int anyo) {
    Modelo347 m;
    m.anyo = anyo;
    QSqlQuery q(cn.db());
    q.setForwardOnly(true);
    // cents of each row summed exactly; a quarter from the month of the date
    q.prepare("select f.Tipo, f.Codgeneral, g.NIF, g.Nombre, g.CP, count(*), "
              "sum(round(f.Baseimp * 100) + round(f.IVA * 100)), "
              "sum(case when cast(substr(f.Fecha, 6, 2) as integer) between 1 and 3 "
              "    then round(f.Baseimp * 100) + round(f.IVA * 100) else 0 end), "
              "sum(case when cast(substr(f.Fecha, 6, 2) as integer) between 4 and 6 "
              "    then round(f.Baseimp * 100) + round(f.IVA * 100) else 0 end), "
              "sum(case when cast(substr(f.Fecha, 6, 2) as integer) between 7 and 9 "
              "    then round(f.Baseimp * 100) + round(f.IVA * 100) else 0 end), "
              "sum(case when cast(substr(f.Fecha, 6, 2) as integer) between 10 and 12 "
              "    then round(f.Baseimp * 100) + round(f.IVA * 100) else 0 end) "
              "from facturas f left join generales g on g.Codgeneral = f.Codgeneral "
              "where f.Fecha >= ? and f.Fecha <= ? and coalesce(f.anulada, 0) = 0 "
              "and coalesce(f.retencion, 0) = 0 and f.Tipo in ('recibida', 'emitida') "
              "group by f.Tipo, f.Codgeneral, g.Codgeneral "
              "having sum(round(f.Baseimp * 100) + round(f.IVA * 100)) > ? "
              "order by f.Tipo desc, g.Nombre, f.Codgeneral");
    q.addBindValue(QDate(anyo, 1, 1).toString(Qt::ISODate));
    q.addBindValue(QDate(anyo, 12, 31).toString(Qt::ISODate));
    q.addBindValue(kUmbral347);
    ejecuta(q);
    while (q.next()) {
        Declarado347 d;
        d.clave = q.value(0).toString() == "recibida" ? 'A' : 'B';
        d.codgeneral = q.value(1).toLongLong();
        d.comprobacion = comprueba_nif(q.value(2).toString());
        d.nif = d.comprobacion.nif;
        d.nombre = q.value(3).isNull() ? QString("Código %1").arg(d.codgeneral) : q.value(3).toString().trimmed();
        d.cp = q.value(4).toString().trimmed();
        d.facturas = q.value(5).toInt();
        d.anual = Importe::centimos(q.value(6).toLongLong());
        for (int t = 0; t < 4; ++t)
            d.trimestres[t] = Importe::centimos(q.value(7 + t).toLongLong());
        m.total += d.anual;
        m.declarados.append(d);
    }
    return m;
}

QByteArray fichero_347(const Modelo347 &m, const Titular &declarante) {
    const QByteArray anyo = numerico(m.anyo, 4);
    const QByteArray nif = alfa(normaliza_nif(declarante.nif), 9);
    QString telefono = declarante.telefono;
    telefono.remove(QRegularExpression("[^0-9]"));
    QByteArray r;
    QByteArray t1 = "1347" + anyo + nif + alfa(declarante.nombre, 40) + "T" +
                    (telefono.isEmpty() ? QByteArray(9, '0') : numerico(telefono.right(9).toLongLong(), 9)) +
                    alfa(declarante.nombre, 40) + "347" + QByteArray(10, '0') + "  " + QByteArray(13, '0') +
                    numerico(m.declarados.size(), 9) + importe(m.total) + QByteArray(9, '0') + importe({}) +
                    QByteArray(205, ' ') + QByteArray(9, ' ') + QByteArray(88, ' ') + QByteArray(13, ' ');
    r += t1 + "\r\n";
    for (const Declarado347 &d : m.declarados) {
        // the province is the first two digits of a Spanish postal code
        const bool cp_espanol = d.cp.size() == 5 && d.cp.toInt() >= 1000 && d.cp.toInt() < 53000;
        QByteArray t2 = "2347" + anyo + nif + alfa(d.nif, 9) + QByteArray(9, ' ') + alfa(d.nombre, 40) + "D" +
                        (cp_espanol ? d.cp.left(2).toLatin1() : QByteArray("  ")) + "  " + " " +
                        QByteArray(1, char(d.clave.toLatin1())) + importe(d.anual) + " " + " " +
                        QByteArray(15, '0') + importe({}) + "0000";
        for (const Importe &t : d.trimestres)
            t2 += importe(t) + importe({});
        t2 += QByteArray(17, ' ') + "   " + importe({}) + QByteArray(201, ' ');
        r += t2 + "\r\n";
    }
    return r;
}

QString nombre_fichero_347(const Modelo347 &m, const Titular &declarante) {
    return QString("%1_%2.347").arg(normaliza_nif(declarante.nif)).arg(m.anyo);
}

} // namespace fiscal
