; A 32 KiB NROM program that runs most of its time in code it copied into RAM, and rewrites that code:
; - routine A ($0300) loops and calls back into ROM; the NMI handler rewrites only the operand of
;   its first instruction, every frame;
; - routine B ($0400) starts with an INX that the NMI handler turns into DEX and back every 8 frames,
;   and flips one of its own instructions (INY/DEY) on every call;
; - a routine in the stack page ($0180), which is never captured;
; - an RTS in the last byte of CPU RAM ($07FF), whose snapshot reaches into the mirror at $0800.

.segment "HEADER"
  .byte "NES", $1A
  .byte 2            ; 2 x 16 KiB PRG
  .byte 0            ; CHR RAM
  .byte $01          ; mapper 0, vertical mirroring
  .byte 0
  .res 8, 0

frame_count = $10
sum = $12
scratch = $13
copy_size = $20

.import __ROUTINE_A_LOAD__, __ROUTINE_A_RUN__, __ROUTINE_B_LOAD__, __ROUTINE_B_RUN__
.import __STACK_ROUTINE_LOAD__, __STACK_ROUTINE_RUN__
.import __ROUTINE_A_SIZE__, __ROUTINE_B_SIZE__, __STACK_ROUTINE_SIZE__

.segment "CODE"
reset:
  sei
  cld
  ldx #$FF
  txs
  lda #0
  sta $2000
  sta $2001
  bit $2002
@wait1:
  bit $2002
  bpl @wait1
@wait2:
  bit $2002
  bpl @wait2
  ; What the snapshot of the RTS at $07FF shows of the mirror at $0800-$0801.
  lda #$C3
  sta $00
  lda #$5A
  sta $01
  lda #0
  sta frame_count
  ldx #0
@copy:
  lda __ROUTINE_A_LOAD__, x
  sta __ROUTINE_A_RUN__, x
  lda __ROUTINE_B_LOAD__, x
  sta __ROUTINE_B_RUN__, x
  lda __STACK_ROUTINE_LOAD__, x
  sta __STACK_ROUTINE_RUN__, x
  inx
  cpx #copy_size
  bne @copy
  lda #$60           ; RTS
  sta $07FF
  lda #$80
  sta $2000          ; NMI on
main:
  jsr routine_a
  jsr stack_routine
  jsr $07FF
  jsr routine_b
  jmp main

rom_helper:
  inc a:scratch + 1
  rts

nmi:
  pha
  inc frame_count
  lda frame_count
  sta routine_a + 1  ; only the operand of routine A's first instruction changes
  and #$08
  beq @increment
  lda #$CA           ; DEX
  bne @store
@increment:
  lda #$E8           ; INX
@store:
  sta routine_b
  pla
  rti

irq:
  rti

.segment "ROUTINE_A"
routine_a:
  lda #0             ; operand rewritten by the NMI handler
  clc
  adc #3
  sta a:sum
  ldx #8
@spin:
  dex
  bne @spin
  jsr rom_helper
  inc a:scratch
  rts

.segment "ROUTINE_B"
routine_b:
  inx                ; INX or DEX, by the NMI handler
  lda flip
  eor #($C8 ^ $88)   ; INY <-> DEY
  sta flip           ; a store into its own code
flip:
  iny
  tya
  and #$0F
  beq @low_zero
  rts
@low_zero:
  sec
  rts

.segment "STACK_ROUTINE"
stack_routine:
  lda #$55
  sta a:scratch + 2
  rts

.assert __ROUTINE_A_SIZE__ <= copy_size, error, "routine A is larger than the copy"
.assert __ROUTINE_B_SIZE__ <= copy_size, error, "routine B is larger than the copy"
.assert __STACK_ROUTINE_SIZE__ <= copy_size, error, "the stack routine is larger than the copy"

.segment "VECTORS"
  .word nmi, reset, irq
