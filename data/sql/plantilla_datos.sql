-- Seed rows of the company template: what a Spanish company needs on day one.
-- Code 3 is the 21 % output type and code 6 the 21 % input type (the invoice editors' defaults).
INSERT INTO tipoiva (idtipo, Descripcion, Iva, Tipo) VALUES
  (1, 'IVA 4% REPERCUTIDO', 4, 'repercutido'),
  (2, 'IVA 10% REPERCUTIDO', 10, 'repercutido'),
  (3, 'IVA 21% REPERCUTIDO', 21, 'repercutido'),
  (4, 'IVA 4% SOPORTADO', 4, 'soportado'),
  (5, 'IVA 10% SOPORTADO', 10, 'soportado'),
  (6, 'IVA 21% SOPORTADO', 21, 'soportado'),
  (7, 'IVA 0% REPERCUTIDO', 0, 'repercutido'),
  (8, 'IVA 0% SOPORTADO', 0, 'soportado'),
  (9, 'EXENTO DE IVA', 0, 'exento');

-- Code 1 is due on the invoice date (the default of new invoices).
INSERT INTO formas_pago (Idpago, descripcion, vencimiento1, vencimiento2, vencimiento3, vencimiento4, vencimiento5, vencimiento6) VALUES
  (1, 'CONTADO', 0, 0, 0, 0, 0, 0),
  (2, 'RECIBO A 30 DIAS', 30, 0, 0, 0, 0, 0),
  (3, 'RECIBO A 30 Y 60 DIAS', 30, 60, 0, 0, 0, 0),
  (4, 'RECIBO A 30, 60 Y 90 DIAS', 30, 60, 90, 0, 0, 0),
  (5, 'TRANSFERENCIA A 30 DIAS', 30, 0, 0, 0, 0, 0);
