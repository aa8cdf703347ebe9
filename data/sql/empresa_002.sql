-- Company database, second version: the due items and payments of one invoice are found
-- by invoice, kind and row type together. With the first version's two indexes the engine
-- could pick the one by row type for "this invoice's payments" and read every payment.
DROP INDEX IF EXISTS pagos_factura;
CREATE INDEX pagos_factura ON pagos_pendientes(idfactura, tipofactura, tipo, idorden);
