/* The start-up code's neighbours: lld puts .init, .fini and the PLT after
   .text, more than 500 KiB from the functions src/start_up_order.txt places
   first. Every run calls into all three (the C library runs _init and
   _fini, and the first call into it goes through the PLT), so each run
   mapped one more window of code for them. Placed before .text they share
   the ordered code's first pages. */
SECTIONS {
  .init : { KEEP(*(SORT_NONE(.init))) }
  .fini : { KEEP(*(SORT_NONE(.fini))) }
  .plt : { *(.plt) }
} INSERT BEFORE .text;
