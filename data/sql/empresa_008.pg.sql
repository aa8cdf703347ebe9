-- Company schema on the server: every statement that writes to a table of the company draws a
-- number from tv_cambios and holds a shared lock of the company until its transaction ends.
-- A screen compares the number and the writers still running to tell whether another desk
-- saved something since it read its rows. A table added by a later step gets the trigger too.
-- The trigger runs before the statement, so that the last number drawn in the session is still
-- the new row's own key (lastval) once an insert is done.
CREATE SEQUENCE tv_cambios;

CREATE FUNCTION tv_anota_cambio() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  PERFORM pg_advisory_xact_lock_shared(7318402, hashtext(TG_TABLE_SCHEMA));
  PERFORM nextval(format('%I.tv_cambios', TG_TABLE_SCHEMA));
  RETURN NULL;
END $$;

DO $$
DECLARE t text;
BEGIN
  FOR t IN SELECT table_name FROM information_schema.tables
            WHERE table_schema = current_schema() AND table_type = 'BASE TABLE' AND table_name <> 'version_esquema'
  LOOP
    EXECUTE format('CREATE TRIGGER tv_cambio BEFORE INSERT OR UPDATE OR DELETE OR TRUNCATE ON %I '
                   'FOR EACH STATEMENT EXECUTE FUNCTION tv_anota_cambio()', t);
  END LOOP;
END $$;
