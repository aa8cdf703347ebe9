-- Company database, first version: every table the screens read and write.
-- Dates are ISO text (yyyy-mm-dd), yes/no columns 0/1, amounts two-decimal numbers.
CREATE TABLE empresas (
  nombre     TEXT COLLATE NOCASE,
  direccion  TEXT COLLATE NOCASE,
  cp         TEXT COLLATE NOCASE,
  Poblacion  TEXT COLLATE NOCASE,
  Provincia  TEXT COLLATE NOCASE,
  cif        TEXT COLLATE NOCASE,
  Telefono   TEXT COLLATE NOCASE
);

CREATE TABLE generales (
  Codgeneral    INTEGER PRIMARY KEY,
  Nombre        TEXT COLLATE NOCASE NOT NULL,
  Direccion     TEXT COLLATE NOCASE,
  CP            TEXT COLLATE NOCASE,
  Poblacion     TEXT COLLATE NOCASE,
  Provincia     TEXT COLLATE NOCASE,
  NIF           TEXT COLLATE NOCASE,
  Telefono      TEXT COLLATE NOCASE,
  Fax           TEXT COLLATE NOCASE,
  Email         TEXT COLLATE NOCASE,
  Web           TEXT COLLATE NOCASE,
  Observaciones TEXT COLLATE NOCASE,
  Codcuenta     INTEGER,
  tipo          TEXT COLLATE NOCASE
);
CREATE INDEX generales_tipo ON generales(tipo);
CREATE INDEX generales_cp ON generales(CP);

CREATE TABLE facturas (
  Idfactura   INTEGER PRIMARY KEY,
  Numfactura  TEXT COLLATE NOCASE,
  Codgeneral  INTEGER,
  Fecha       DATE,
  Tipo        TEXT COLLATE NOCASE,
  Baseimp     NUMERIC,
  Idtipoiva   INTEGER,
  IVA         NUMERIC,
  Total       NUMERIC,
  retencion   NUMERIC,
  idpago      INTEGER,
  Asiento     INTEGER,
  cuenta      INTEGER
);
CREATE INDEX facturas_fecha ON facturas(Fecha);
CREATE INDEX facturas_codgeneral ON facturas(Codgeneral);
CREATE INDEX facturas_tipo_fecha ON facturas(Tipo, Fecha);

CREATE TABLE emision_facturas (
  idfactura     INTEGER PRIMARY KEY,
  numfactura    TEXT COLLATE NOCASE,
  codgeneral    INTEGER,
  fecha         DATE,
  idpago        INTEGER,
  Baseimp1      NUMERIC,
  Baseimp2      NUMERIC,
  idtipoiva1    INTEGER,
  idtipoiva2    INTEGER,
  iva1          NUMERIC,
  iva2          NUMERIC,
  total1        NUMERIC,
  total2        NUMERIC,
  retencion1    NUMERIC,
  retencion2    NUMERIC,
  cuenta1       INTEGER,
  cuenta2       INTEGER,
  idfactura1    INTEGER,
  idfactura2    INTEGER,
  total         NUMERIC,
  contabilizada BOOLEAN,
  tipo          TEXT COLLATE NOCASE
);
CREATE INDEX emision_fecha ON emision_facturas(fecha);
CREATE INDEX emision_codgeneral ON emision_facturas(codgeneral);
CREATE INDEX emision_idfactura1 ON emision_facturas(idfactura1);
CREATE INDEX emision_idfactura2 ON emision_facturas(idfactura2);

CREATE TABLE lineasfac (
  idlinea     INTEGER PRIMARY KEY AUTOINCREMENT,
  idfactura   INTEGER,
  linea       INTEGER,
  Descripcion TEXT COLLATE NOCASE,
  precio      NUMERIC,
  cantidad    NUMERIC,
  dto         NUMERIC,
  iva         NUMERIC,
  idiva       INTEGER,
  total       NUMERIC
);
CREATE INDEX lineasfac_factura ON lineasfac(idfactura, linea);

CREATE TABLE tipoiva (
  idtipo      INTEGER PRIMARY KEY,
  Descripcion TEXT COLLATE NOCASE,
  Iva         NUMERIC,
  Tipo        TEXT COLLATE NOCASE
);

CREATE TABLE formas_pago (
  Idpago       INTEGER PRIMARY KEY,
  descripcion  TEXT COLLATE NOCASE,
  vencimiento1 INTEGER,
  vencimiento2 INTEGER,
  vencimiento3 INTEGER,
  vencimiento4 INTEGER,
  vencimiento5 INTEGER,
  vencimiento6 INTEGER
);

CREATE TABLE pagos_pendientes (
  idpendiente INTEGER PRIMARY KEY AUTOINCREMENT,
  idfactura   INTEGER,
  idorden     INTEGER,
  tipo        TEXT COLLATE NOCASE,
  tipofactura TEXT COLLATE NOCASE,
  codgeneral  INTEGER,
  nombre      TEXT COLLATE NOCASE,
  numfactura  TEXT COLLATE NOCASE,
  idpago      INTEGER,
  fecha       DATE,
  vencimiento DATE,
  cantidad    NUMERIC,
  descripcion TEXT COLLATE NOCASE,
  comentario  TEXT COLLATE NOCASE,
  asiento     INTEGER
);
CREATE INDEX pagos_factura ON pagos_pendientes(idfactura, tipofactura, idorden);
CREATE INDEX pagos_codgeneral ON pagos_pendientes(codgeneral);
CREATE INDEX pagos_tipo ON pagos_pendientes(tipo, tipofactura);

CREATE TABLE provincias (
  idprovincia INTEGER PRIMARY KEY,
  descripcion TEXT COLLATE NOCASE
);

CREATE TABLE poblaciones (
  IdPoblacion INTEGER PRIMARY KEY,
  Descripcion TEXT COLLATE NOCASE,
  CP          TEXT COLLATE NOCASE,
  Idprovincia INTEGER
);
CREATE INDEX poblaciones_cp ON poblaciones(CP);
