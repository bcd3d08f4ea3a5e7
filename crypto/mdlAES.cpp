// Placeholder until text protection lands.
