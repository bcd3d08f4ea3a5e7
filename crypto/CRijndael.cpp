// Placeholder until the cipher lands.
