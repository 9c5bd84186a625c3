-- The line's database: the unit numbers and the audit record that the qdrset stations of
-- production lines share. PostgreSQL 12 or later.
--
-- `qdrset ledger init CONNECTION` runs this file in one transaction when the tables are not
-- there yet, and `qdrset ledger init CONNECTION --line NAME` adds a line. An administrator may
-- run it by hand instead (psql -v ON_ERROR_STOP=1 --single-transaction -f ledger.sql). The
-- stations need SELECT, INSERT and UPDATE on every table; nothing is ever deleted.

-- The schema's version: a program that knows another version refuses the database (or, for an
-- older one it can upgrade, says how) before it changes anything.
CREATE TABLE qdr_schema (
    version integer NOT NULL
);

-- One row a line: the next number its counter hands out. Numbers are taken in leases, by
-- one UPDATE of this row each, so no number is handed out twice.
CREATE TABLE qdr_line (
    line       text PRIMARY KEY,
    next_unit  bigint NOT NULL CHECK (next_unit > 0),
    created_at timestamptz NOT NULL DEFAULT now()
);

-- The stations of each line, and what each told at its last contact.
CREATE TABLE qdr_station (
    line            text NOT NULL REFERENCES qdr_line,
    station         text NOT NULL,
    last_contact    timestamptz NOT NULL DEFAULT now(),
    rows_pending    bigint NOT NULL DEFAULT 0,  -- rows of its log it had not uploaded yet
    program_version text NOT NULL DEFAULT '',
    PRIMARY KEY (line, station)
);

-- A lease: the numbers first_unit to last_unit, taken for one station in one transaction.
-- Only that station numbers units from them.
CREATE TABLE qdr_lease (
    line       text NOT NULL,
    station    text NOT NULL,
    first_unit bigint NOT NULL,
    last_unit  bigint NOT NULL,
    taken_at   timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (line, first_unit),
    FOREIGN KEY (line, station) REFERENCES qdr_station,
    CHECK (last_unit >= first_unit)
);
CREATE INDEX qdr_lease_by_station ON qdr_lease (line, station);

-- What became of each number of a lease: running while its unit runs, then ok, failed or
-- interrupted (the station ended during the unit); void when the station gave it up unused.
-- A number of a lease with no row here is still its station's to use; once the lease is a day
-- old, ledger status counts such a number as void.
CREATE TABLE qdr_unit (
    line            text NOT NULL,
    unit            bigint NOT NULL,
    station         text NOT NULL,
    state           text NOT NULL CHECK (state IN ('running', 'ok', 'failed', 'interrupted', 'void')),
    profile_sha256  text NOT NULL DEFAULT '',  -- of the profile the unit ran (its file's bytes)
    program_version text NOT NULL DEFAULT '',
    updated_at      timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (line, unit),
    FOREIGN KEY (line, station) REFERENCES qdr_station
);
CREATE INDEX qdr_unit_by_station ON qdr_unit (line, station);

-- Every row of every station's audit log, with the log's own columns. A row is known by its
-- station, its log (an identity the station gave the log when it first used it on the line)
-- and its place in that log (1 for the log's first row), so that a row uploaded twice is
-- stored once.
CREATE TABLE qdr_row (
    line        text NOT NULL,
    station     text NOT NULL,
    log_id      text NOT NULL,
    place       bigint NOT NULL,
    time        text NOT NULL,
    unit        bigint NOT NULL,
    port        text NOT NULL,
    item        text NOT NULL,
    value       text NOT NULL,
    result      text NOT NULL,
    received_at timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (line, station, log_id, place),
    FOREIGN KEY (line, station) REFERENCES qdr_station
);
CREATE INDEX qdr_row_by_unit ON qdr_row (line, unit);

INSERT INTO qdr_schema (version) VALUES (1);
