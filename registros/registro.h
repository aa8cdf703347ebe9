#pragma once
// Billing records ("registros de facturación") of the issued invoices, as the tax agency's
// VERI*FACTU system wants them: every issued invoice gets a "registro de alta" and every
// annulment a "registro de anulación", written by the caller's own transaction into an
// append-only table of the company database. Each record carries the fingerprint of the
// previous record of the same issuer, so that any later change breaks the chain.
//
// A record holds every field its XML needs: the XML is built from the stored record alone.
// Sending state and the agency's answers live elsewhere (they change; a record never does).

#include "data/basedatos.h"
#include "data/importe.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace registros {

// A refusal of the records layer (duplicate alta, annulment of an unknown invoice, the
// mode turned off after the first record...). The caller's transaction rolls back.
class ErrorRegistro : public bd::ErrorBD {
public:
    explicit ErrorRegistro(const QString &descripcion);
};

enum class Tipo { Alta, Anulacion };

// IDFactura: the invoice as the agency knows it.
struct IdFactura {
    QString emisor;     // IDEmisorFactura: the issuer's NIF
    QString num_serie;  // NumSerieFactura: series and number as printed on the invoice
    QDate fecha;        // FechaExpedicionFactura
    bool operator==(const IdFactura &) const = default;
};

// IDDestinatario: a Spanish customer has a NIF; a foreign one an IDOtro (country, kind, id).
struct Destinatario {
    QString nombre;       // NombreRazon
    QString nif;          // NIF; empty when IDOtro is used
    QString codigo_pais;  // IDOtro/CodigoPais ("FR", ...)
    QString id_tipo;      // IDOtro/IDType: "02" NIF-IVA, "03" passport, "04" official id, ...
    QString id;           // IDOtro/ID
    bool operator==(const Destinatario &) const = default;
};

// DetalleDesglose: one line of the tax breakdown (one per VAT rate and regime).
struct Detalle {
    QString impuesto = "01";       // Impuesto: 01 IVA, 02 IPSI, 03 IGIC, 05 other
    QString clave_regimen = "01";  // ClaveRegimen: 01 general regime, ...
    QString calificacion = "S1";   // CalificacionOperacion: S1, S2, N1, N2; empty when exempt
    QString exenta;                // OperacionExenta: E1..E8, instead of a calificacion
    std::optional<Importe> tipo;   // TipoImpositivo, a percentage with two decimals (21.00)
    Importe base;                  // BaseImponibleOimporteNoSujeto
    std::optional<Importe> cuota;  // CuotaRepercutida
    std::optional<Importe> tipo_recargo;   // TipoRecargoEquivalencia
    std::optional<Importe> cuota_recargo;  // CuotaRecargoEquivalencia
    bool operator==(const Detalle &) const = default;
};

// What the invoicing core hands over to record an issued invoice.
struct DatosAlta {
    qint64 idfactura = 0;              // its emision_facturas row (0: none, e.g. a test)
    IdFactura id;
    QString nombre_emisor;             // NombreRazonEmisor
    QString tipo_factura = "F1";       // TipoFactura: F1, F2, F3, R1..R5
    QString tipo_rectificativa;        // TipoRectificativa: "S" substitution, "I" differences
    QList<IdFactura> rectificadas;     // FacturasRectificadas
    QList<IdFactura> sustituidas;      // FacturasSustituidas
    // ImporteRectificacion, for a rectifying invoice by substitution.
    std::optional<Importe> base_rectificada;
    std::optional<Importe> cuota_rectificada;
    std::optional<Importe> cuota_recargo_rectificada;
    std::optional<QDate> fecha_operacion;  // FechaOperacion, when it differs from the issue date
    QString descripcion;               // DescripcionOperacion (required, up to 500 characters)
    QList<Destinatario> destinatarios; // Destinatarios; empty for a simplified invoice
    QList<Detalle> desglose;           // Desglose (1 to 12 lines)
    Importe cuota_total;               // CuotaTotal
    Importe importe_total;             // ImporteTotal
    // A corrected alta of an invoice already recorded ("subsanación"), and the
    // RechazoPrevio mark ("", "S" or "X") when the agency had rejected the earlier one.
    bool subsanacion = false;
    QString rechazo_previo;
    bool operator==(const DatosAlta &) const = default;
};

// What the invoicing core hands over to record an annulment.
struct DatosAnulacion {
    qint64 idfactura = 0;
    IdFactura id;                 // IDFactura of the annulled invoice (…Anulada)
    QString motivo;               // the user's reason; kept with the record, not sent
    bool sin_registro_previo = false;  // SinRegistroPrevio: the invoice has no alta here
    QString rechazo_previo;       // RechazoPrevio: "" or "S"
    QString generado_por;         // GeneradoPor: "" (the issuer), "D" recipient, "T" third party
    bool operator==(const DatosAnulacion &) const = default;
};

// SistemaInformatico: the program that generated the record (see registros/sistema.h).
struct SistemaInformatico {
    QString nombre_razon;        // producer's name
    QString nif;                 // producer's NIF
    QString nombre = "Tornavel"; // NombreSistemaInformatico
    QString id = "TV";           // IdSistemaInformatico (two characters)
    QString version;             // Version
    QString numero_instalacion;  // NumeroInstalacion
    QString solo_verifactu = "N";       // TipoUsoPosibleSoloVerifactu
    QString multi_ot = "S";             // TipoUsoPosibleMultiOT
    QString indicador_multiples_ot = "N";  // IndicadorMultiplesOT
    bool operator==(const SistemaInformatico &) const = default;
};

// Encadenamiento: the previous record of the same issuer. Empty huella: the first record
// (PrimerRegistro = "S").
struct Encadenamiento {
    IdFactura factura;
    QString huella;
    bool primero() const { return huella.isEmpty(); }
    bool operator==(const Encadenamiento &) const = default;
};

// A stored record.
struct Registro {
    qint64 numero = 0;           // position in the company's table: the chain order
    Tipo tipo = Tipo::Alta;
    DatosAlta alta;              // when tipo == Alta
    DatosAnulacion anulacion;    // when tipo == Anulacion
    Encadenamiento anterior;
    SistemaInformatico sistema;
    QDateTime generado;          // FechaHoraHusoGenRegistro, in Europe/Madrid
    QString tipo_huella = "01";  // TipoHuella: 01 SHA-256
    QString huella;              // Huella: 64 upper-case hex digits

    const IdFactura &factura() const { return tipo == Tipo::Alta ? alta.id : anulacion.id; }
    qint64 idfactura() const { return tipo == Tipo::Alta ? alta.idfactura : anulacion.idfactura; }
};

// ---------------------------------------------------------------- formats of the agency

// dd-mm-aaaa
QString fecha_aeat(const QDate &fecha);
// Decimal point, two decimals, minus sign when negative: "123.45", "-3.10", "0.00".
QString importe_aeat(Importe importe);
// aaaa-mm-ddThh:mm:ss+hh:mm, e.g. 2024-01-01T19:20:30+01:00.
QString fecha_hora_huso(const QDateTime &momento);
// Now, in Europe/Madrid, to the second.
QDateTime ahora();
// The text whose SHA-256 is the record's fingerprint, and the fingerprint itself.
QString cadena_huella(const Registro &r);
QString calcula_huella(const Registro &r);

// ---------------------------------------------------------------- writing

// Both run inside the caller's open transaction (bd::Transaccion) on the company
// database: they read the last record of the issuer, chain to it, stamp the time and the
// system's identification and append the record. Nothing is written, and nullopt returned,
// when the company's VERI*FACTU mode is off. ErrorRegistro refuses an alta of an invoice
// already recorded (unless it is a subsanación of it), an annulment of an invoice without
// an alta here (unless sin_registro_previo) or already annulled.
std::optional<Registro> registra_alta(bd::Conexion &cn, const DatosAlta &datos);
std::optional<Registro> registra_anulacion(bd::Conexion &cn, const DatosAnulacion &datos);

// ---------------------------------------------------------------- reading

// Has the issued invoice (emision_facturas id, or its IDFactura) a record?
bool tiene_registro(bd::Conexion &cn, qint64 idfactura);
bool tiene_registro(bd::Conexion &cn, const IdFactura &id);
// Is its last record an annulment?
bool anulada(bd::Conexion &cn, const IdFactura &id);
// The issuer's last record in this database, if any.
std::optional<Registro> ultimo(bd::Conexion &cn, const QString &nif);
// The link the next record of the issuer chains to: its last record here, else the one
// carried over from the previous fiscal year, else empty (first record).
Encadenamiento eslabon(bd::Conexion &cn, const QString &nif);
std::optional<Registro> lee(bd::Conexion &cn, qint64 numero);
// Records in chain order with numero > desde, at most maximo of them (all when < 0).
QList<Registro> lee_desde(bd::Conexion &cn, qint64 desde = 0, int maximo = -1);
// The records of one issued invoice, oldest first.
QList<Registro> de_factura(bd::Conexion &cn, qint64 idfactura);
int cuenta(bd::Conexion &cn);

// ---------------------------------------------------------------- the company's mode

// Has the company any record, in this database or carried over from the previous year?
bool con_registros(bd::Conexion &cn);
// VERI*FACTU mode of the open company (on by default). It can be turned off only while
// the company has no record; otherwise ErrorRegistro.
bool modo_verifactu(bd::Conexion &cn);
void fija_modo_verifactu(bd::Conexion &cn, bool activo);

// ---------------------------------------------------------------- fiscal year opening

// The last link of every issuer: its last record here, else the one carried over.
QList<Encadenamiento> eslabones(bd::Conexion &cn);
// Writes the links the new year's first records chain to (its table of carried links is empty).
void anota_eslabones(bd::Conexion &nueva, const QList<Encadenamiento> &eslabones);
// Called on the new year's database when it is a copy of the old one: empties its records,
// keeping the last link of every issuer, so that the new year's first record chains to it.
void abre_ejercicio(bd::Conexion &nueva);

// ---------------------------------------------------------------- integrity

struct Comprobacion {
    int registros = 0;      // records checked
    qint64 roto = 0;        // numero of the first record that breaks the chain (0: none)
    QString motivo;         // why it breaks
    bool integra() const { return roto == 0; }
    // "cadena íntegra" or the record that breaks it, for the user.
    QString texto() const;
};
// Recomputes every fingerprint and every link of the company's chain.
Comprobacion comprueba_cadena(bd::Conexion &cn);

} // namespace registros
