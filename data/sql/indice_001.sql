-- Index of companies and fiscal years, first version.
CREATE TABLE empresas (
  Idempresa INTEGER PRIMARY KEY,
  Nombre    TEXT COLLATE NOCASE,
  ruta      TEXT,
  ejercicio TEXT COLLATE NOCASE,
  abierta   BOOLEAN NOT NULL DEFAULT 0
);
