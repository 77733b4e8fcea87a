// The simulated telephone exchange joining the modems.
