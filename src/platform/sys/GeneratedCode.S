// The trampoline into generated code, and its recovery path.
//
// int VelmorantEnterGeneratedCode(const void* code, void* dataBlock, uint32_t samplePosition,
//                                 uintptr_t* frame)
// Saves rbx and rbp (generated code uses both freely), keeps the stack 16-byte aligned at the
// call, leaves its stack pointer in *frame for the fault handler, and calls code with the
// sample position in ECX and the full data-block pointer in RDX. Returns 0.
//
// VelmorantGeneratedCodeRecovery is where the fault handler resumes a faulted call, with the
// stack pointer taken back from *frame: it empties the x87 stack the abandoned code may have
// left filled (keeping the control word), and returns 1 through the same epilogue.

    .intel_syntax noprefix
    .text

// A callee-saved register pushed or popped, with its unwind information.
.macro SAVE register
    push \register
    .cfi_adjust_cfa_offset 8
    .cfi_rel_offset \register, 0
.endm
.macro RESTORE register
    pop \register
    .cfi_adjust_cfa_offset -8
    .cfi_restore \register
.endm
// After a fault: the direction flag cleared and the x87 stack the abandoned code may have left
// filled emptied, keeping the control word ([rsp] serves as scratch).
.macro RESET_X87
    cld
    fnstcw [rsp]
    fninit
    fldcw [rsp]
.endm

    .globl VelmorantEnterGeneratedCode
    .hidden VelmorantEnterGeneratedCode
    .type VelmorantEnterGeneratedCode, @function
    .globl VelmorantGeneratedCodeRecovery
    .hidden VelmorantGeneratedCodeRecovery
    .type VelmorantGeneratedCodeRecovery, @function
    .p2align 4
VelmorantEnterGeneratedCode:
    .cfi_startproc
    SAVE rbp
    SAVE rbx
    sub rsp, 8
    .cfi_adjust_cfa_offset 8
    mov [rcx], rsp
    mov rax, rdi
    mov ecx, edx
    mov rdx, rsi
    call rax
    xor eax, eax
.Lleave:
    .cfi_remember_state
    add rsp, 8
    .cfi_adjust_cfa_offset -8
    RESTORE rbx
    RESTORE rbp
    ret
    .cfi_restore_state
VelmorantGeneratedCodeRecovery:
    RESET_X87
    mov eax, 1
    jmp .Lleave
    .cfi_endproc
    .size VelmorantEnterGeneratedCode, . - VelmorantEnterGeneratedCode
    .size VelmorantGeneratedCodeRecovery, . - VelmorantGeneratedCodeRecovery

// int VelmorantRunGeneratedBlock(platform::GeneratedBlockRun* run, uintptr_t* frame)
// The loop of one block, inside one guard frame: for each frame of [run->frame, run->frameEnd)
// it calls run->code (ECX the sample position, RDX the data block) unless the frame lies below
// run->callFrom, copies (or adds) each source float of run->writes into its destination at
// that frame, counts the sample position up and, while run->playing, the frame position (into
// the data block's lane as a float) and the playback position (as a double and a float copy).
// It leaves its state in *run, also at the start of each frame, so that a caller knows where
// a fault stopped it. Saves every callee-saved register it or the code uses.
// Returns 0 when the block is done; 2 after a frame whose playback position left
// [run->positionLow, run->positionHigh] (NaN included), so that the caller follows the bar
// start; 1 through VelmorantGeneratedBlockRecovery when the guard resumed after a fault, with
// run->frame the frame that faulted.
//
// VelmorantGeneratedBlockRecovery restores the stack pointer from *frame, empties the x87
// stack keeping the control word, and returns 1 through the same epilogue.

    .globl VelmorantRunGeneratedBlock
    .hidden VelmorantRunGeneratedBlock
    .type VelmorantRunGeneratedBlock, @function
    .globl VelmorantGeneratedBlockRecovery
    .hidden VelmorantGeneratedBlockRecovery
    .type VelmorantGeneratedBlockRecovery, @function

// Offsets into platform::GeneratedBlockRun (checked by static_assert in FaultGuard.cpp).
    .set RUN_CODE, 0
    .set RUN_DATA_BLOCK, 8
    .set RUN_WRITES, 16
    .set RUN_WRITE_COUNT, 24
    .set RUN_FRAME, 32
    .set RUN_FRAME_END, 40
    .set RUN_CALL_FROM, 48
    .set RUN_SAMPLE_POSITION, 56
    .set RUN_FRAME_POSITION, 60
    .set RUN_ACCUMULATE, 64
    .set RUN_PLAYING, 68
    .set RUN_FRAME_POSITION_LANE, 72
    .set RUN_POSITION, 80
    .set RUN_POSITION_FLOAT, 88
    .set RUN_POSITION_STEP, 96
    .set RUN_POSITION_LOW, 104
    .set RUN_POSITION_HIGH, 112

    .p2align 4
VelmorantRunGeneratedBlock:
    .cfi_startproc
    SAVE rbp
    SAVE rbx
    SAVE r12
    SAVE r13
    SAVE r14
    SAVE r15
    // Keeps the stack 16-byte aligned at the call.
    push rdi
    .cfi_adjust_cfa_offset 8
    mov [rsi], rsp
    // The loop keeps the run in r12, the frame in r13, the playback position's bits in r14 and
    // the frame position in r15d; [rsp] holds the sample position minus the frame. The
    // assembler names none of r8 to r15, so generated code leaves them alone. At the start of
    // each frame the counters also go to the run, where the caller finds them after a fault.
    mov r12, rdi
    mov r13, [r12 + RUN_FRAME]
    mov eax, [r12 + RUN_SAMPLE_POSITION]
    sub eax, r13d
    mov [rsp], eax
    mov r15d, [r12 + RUN_FRAME_POSITION]
    cmp dword ptr [r12 + RUN_PLAYING], 0
    je .Lsample
    mov r8, [r12 + RUN_POSITION]
    mov r14, [r8]
.Lsample:
    cmp r13, [r12 + RUN_FRAME_END]
    jge .Ldone
    mov ecx, [rsp]
    add ecx, r13d
    mov [r12 + RUN_FRAME], r13
    mov [r12 + RUN_SAMPLE_POSITION], ecx
    mov [r12 + RUN_FRAME_POSITION], r15d
    cmp r13, [r12 + RUN_CALL_FROM]
    jl .Lwrite
    mov rdx, [r12 + RUN_DATA_BLOCK]
    call qword ptr [r12 + RUN_CODE]
.Lwrite:
    mov rsi, [r12 + RUN_WRITES]
    mov rdi, [r12 + RUN_WRITE_COUNT]
    test rdi, rdi
    jz .Lcount
    cmp dword ptr [r12 + RUN_ACCUMULATE], 0
    jne .Laccumulate
.Lreplace:
    mov r8, [rsi]
    mov r9, [rsi + 8]
    movss xmm0, [r8]
    movss [r9 + r13 * 4], xmm0
    add rsi, 16
    dec rdi
    jnz .Lreplace
    jmp .Lcount
.Laccumulate:
    mov r8, [rsi]
    mov r9, [rsi + 8]
    movss xmm0, [r9 + r13 * 4]
    addss xmm0, [r8]
    movss [r9 + r13 * 4], xmm0
    add rsi, 16
    dec rdi
    jnz .Laccumulate
.Lcount:
    inc r13
    cmp dword ptr [r12 + RUN_PLAYING], 0
    je .Lsample
    inc r15d
    xorps xmm0, xmm0
    cvtsi2ss xmm0, r15d
    mov r8, [r12 + RUN_FRAME_POSITION_LANE]
    movss [r8], xmm0
    movq xmm0, r14
    addsd xmm0, [r12 + RUN_POSITION_STEP]
    movq r14, xmm0
    mov r8, [r12 + RUN_POSITION]
    movsd [r8], xmm0
    xorps xmm1, xmm1
    cvtsd2ss xmm1, xmm0
    mov r9, [r12 + RUN_POSITION_FLOAT]
    movss [r9], xmm1
    // Below the range, or unordered: the bar start must be followed.
    comisd xmm0, [r12 + RUN_POSITION_LOW]
    jb .Lfollow
    comisd xmm0, [r12 + RUN_POSITION_HIGH]
    jbe .Lsample
.Lfollow:
    mov eax, 2
    jmp .Lstore
.Ldone:
    xor eax, eax
.Lstore:
    mov ecx, [rsp]
    add ecx, r13d
    mov [r12 + RUN_FRAME], r13
    mov [r12 + RUN_SAMPLE_POSITION], ecx
    mov [r12 + RUN_FRAME_POSITION], r15d
.Lblockleave:
    .cfi_remember_state
    add rsp, 8
    .cfi_adjust_cfa_offset -8
    RESTORE r15
    RESTORE r14
    RESTORE r13
    RESTORE r12
    RESTORE rbx
    RESTORE rbp
    ret
    .cfi_restore_state
VelmorantGeneratedBlockRecovery:
    RESET_X87
    mov eax, 1
    jmp .Lblockleave
    .cfi_endproc
    .size VelmorantRunGeneratedBlock, . - VelmorantRunGeneratedBlock
    .size VelmorantGeneratedBlockRecovery, . - VelmorantGeneratedBlockRecovery

    .section .note.GNU-stack, "", @progbits
