// The commands of brenko-config.
