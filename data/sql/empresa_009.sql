-- Company database, ninth version: a rectifying invoice may rectify an issued invoice
-- booked without lines, which has only its VAT-book row (facturas.idfactura).
ALTER TABLE emision_facturas ADD COLUMN rectificada_libro INTEGER;
