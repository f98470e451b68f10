/* A description module holds code, its export table and its resources, nothing else: no import
   table (not even the empty one the default script always emits), no runtime sections. */
SECTIONS
{
  .text __image_base__ + __section_alignment__ : { *(.text) *(.text$*) }
  .edata BLOCK(__section_alignment__) : { *(.edata) }
  .rsrc BLOCK(__section_alignment__) : { *(.rsrc) *(SORT(.rsrc$*)) }
  .reloc BLOCK(__section_alignment__) : { *(.reloc) }
  /DISCARD/ : { *(*) }
}
