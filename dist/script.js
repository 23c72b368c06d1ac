/*
 * TovrikApp: the application object of the game page. It runs the game from the
 * boot splash through the title, a game and its result back to the title, owns the
 * wiring of the one answer field, keeps one cancellation controller per running flow
 * and funnels every failure to one place.
 */
(function () {
  'use strict';

  const TITLE_PROMPT = 'Input and Enter "Enter" here.';
  const INFO_PROMPT = '説明を読んだらEnterで次へ';
  const RESULT_PROMPT_RETRY = 'Input "Continue" or "Exit" and Enter here.';
  const RESULT_PROMPT_EXIT = 'Input "Exit" and Enter here.';
  const SILENT_NOTICE = '音声を読み込めないため、無音で続行します。';
  const GENERIC_FAILURE = '処理を続けられません';

  const START_WIPE_MS = 4500;
  const CONTINUE_WIPE_MS = 3500;
  const EXIT_WIPE_MS = 2500;
  const SELECT_MODE_LEAD_MS = 800;
  const TITLE_RETURN_AT_MS = 1600;
  const LOW_TIME_MS = 10000;
  const SPECIAL_BONUS_SECONDS = 15;
  // How long a lock waits for the end of the composition it asked for.
  const COMPOSITION_END_MS = 1500;
  const COUNTDOWN = Object.freeze([
    Object.freeze([3, 1000]),
    Object.freeze([2, 900]),
    Object.freeze([1, 800]),
  ]);

  // States in which the clock loop and a further end sequence have nothing to do.
  const LOOP_STOP_STATES = Object.freeze(['ending', 'result', 'exiting', 'title']);
  const ENDED_STATES = Object.freeze(['ending', 'result', 'exiting']);

  function abortError() {
    return new DOMException('中断', 'AbortError');
  }

  function failureText(error) {
    return error && typeof error.message === 'string' && error.message !== ''
      ? error.message
      : GENERIC_FAILURE;
  }

  function joinExplanation(lesson) {
    return [lesson.description, lesson.detail].filter((text) => text).join('\n\n');
  }

  function instructionSentences(course) {
    const timer = course.timer;
    const sentences = ['表示される言葉、または読みをローマ字で入力してください。'];
    if (timer.answerBonusSeconds > 0) {
      sentences.push(
        '正解で通常' + String(timer.answerBonusSeconds) + '秒、特別正解で' +
          SPECIAL_BONUS_SECONDS + '秒加算します。'
      );
    } else {
      sentences.push('通常の時間加算はありません。特別正解では' + SPECIAL_BONUS_SECONDS + '秒加算します。');
    }
    if (timer.mode === 'progressive') {
      sentences.push('後半に進むほど、残り時間の減り方が速くなります。');
    }
    return sentences;
  }

  function hostOffersEvents() {
    const host = globalThis.TovrikHost;
    return Boolean(host && host.event && typeof host.event.listen === 'function');
  }

  const TovrikApp = {
    state: 'boot',
    course: null,
    courses: [],
    settings: null,
    session: null,
    controller: null,
    raf: 0,
    composing: false,
    infoResolve: null,
    pendingLock: null,
    lowTimeWarned: false,
    gameBgm: 'game',
    combo: 0,

    now() {
      return performance.now();
    },

    initialTime() {
      return this.course ? 1000 * this.course.timer.limitSeconds : 15000;
    },

    isMemorize() {
      return Boolean(this.settings && this.settings.game.studyMode === 'memorize');
    },

    signal() {
      return this.controller ? this.controller.signal : undefined;
    },

    wait(ms) {
      return TovrikTasks.wait(ms, this.signal());
    },

    // A sound never holds up a flow: the call runs on its own and a failure only
    // reaches the console.
    sound(call) {
      Promise.resolve(call).catch((error) => console.error(error));
    },

    run(flow) {
      return Promise.resolve(flow).then(
        () => undefined,
        (error) => {
          if (error && error.name === 'AbortError') return;
          console.error(error);
          this.cancel();
          if (this.course) {
            this.state = 'title';
            TovrikView.title(this.initialTime());
            this.sound(TypingAudio.bgm('title'));
          } else {
            this.state = 'error';
            TovrikView.disable();
            addCl('boot_window', 'hidden');
          }
          TovrikView.notice(failureText(error));
        }
      );
    },

    cancel() {
      if (this.controller) this.controller.abort();
      if (this.raf) cancelAnimationFrame(this.raf);
      this.raf = 0;
      this.infoResolve = null;
      this.settleLock();
      TovrikView.clearStartTransition();
      TovrikView.clearResultBlink();
      TovrikView.timeWarning(false);
    },

    // Starts a new flow: whatever ran before is cancelled first.
    beginFlow() {
      this.cancel();
      this.controller = new AbortController();
      return this.controller.signal;
    },

    // A field that stops taking input cuts its composition short, and the browser
    // need not tell with a compositionend; a composing flag left set would keep the
    // next screen's Enter from ever running a command.
    //
    // A composition must end before the field loses its text, though: WebKitGTK keeps
    // the composition of a field emptied under it, with no input method behind it any
    // more, and on the later screens keys bring no text, or only keys that all claim to
    // be composing. Losing the focus and taking it straight back makes WebKit end the
    // composition and reset the input method, whose candidate list closes; the field
    // stays editable until the compositionend, which WebKit drops for a read-only field.
    lockInput() {
      this.settleLock();
      const field = TovrikView.input();
      if (!this.composing || field.readOnly || document.activeElement !== field) {
        this.composing = false;
        TovrikView.disable();
        return;
      }
      const settle = () => this.settleLock();
      const timer = setTimeout(settle, COMPOSITION_END_MS);
      field.addEventListener('compositionend', settle, { once: true });
      this.pendingLock = () => {
        clearTimeout(timer);
        field.removeEventListener('compositionend', settle);
      };
      field.blur();
      field.focus();
    },

    // Completes a lock that waits for its composition to end: at the compositionend, at
    // the latest after COMPOSITION_END_MS, and before anything unlocks the field again.
    settleLock() {
      const pending = this.pendingLock;
      if (!pending) return;
      this.pendingLock = null;
      pending();
      this.composing = false;
      TovrikView.disable();
    },

    unlockInput(prompt, keepFocus) {
      this.settleLock();
      TovrikView.enable(prompt, keepFocus);
    },

    async init() {
      TovrikView.disable();
      const splash = byId('boot_window');
      const splashDone = TovrikTasks.waitAnimation(splash, 2100);
      addCl(splash, 'hidden');

      const data = await TypingData.load();
      this.course = data.course;
      this.courses = data.courses;
      this.settings = data.settings;
      if (window.TovrikSettings) window.TovrikSettings.init(this);

      let notice = '';
      try {
        await TypingAudio.prepare(this.settings.audio);
      } catch (error) {
        console.error(error);
        notice = SILENT_NOTICE;
      }

      this.wireInput();
      if (hostOffersEvents()) {
        // The window page draws the title bar; this page has none of its elements.
        wk_Window_ActiveListener((active) => {
          for (const id of ['title_bar', 'title_bar_text']) {
            const element = byId(id);
            if (element) element.classList.toggle('active', active);
          }
        });
      }
      for (const type of ['drag', 'dragstart', 'dragend', 'drop']) {
        document.addEventListener(type, (event) => {
          event.preventDefault();
          return false;
        });
      }

      await splashDone;
      TovrikView.title(this.initialTime());
      this.state = 'title';
      if (notice) TovrikView.notice(notice);
      this.sound(TypingAudio.bgm('title'));
    },

    wireInput() {
      const field = TovrikView.input();
      // WebKitGTK sends the keyup of the Enter that commits a composition after
      // compositionend, with no composing flag left on it; only its keydown still
      // shows that the input method took the key, and that keydown names no key
      // ("Unidentified", 229), so every keydown says whether the next keyup is ours.
      let keyInComposition = false;
      field.addEventListener('keydown', (event) => {
        keyInComposition = event.isComposing === true || event.keyCode === 229;
        PlaySound_InputKey(event);
        if (this.state === 'playing' && this.session && this.session.tick(this.now())) {
          this.run(this.finish('timeout'));
        }
      });
      field.addEventListener('compositionstart', () => {
        this.composing = true;
      });
      field.addEventListener('compositionend', () => {
        this.composing = false;
        if (this.state === 'playing') this.consume(field.value, false);
      });
      field.addEventListener('input', (event) => {
        if (this.state === 'playing') {
          this.consume(field.value, this.composing || Boolean(event.isComposing));
        }
      });
      field.addEventListener('keyup', (event) => {
        if (event.key !== 'Enter') return;
        const composed = keyInComposition;
        keyInComposition = false;
        if (!composed && !event.isComposing && !this.composing) {
          this.run(this.command(field.value));
        }
      });
    },

    async command(text) {
      switch (this.state) {
        case 'title':
          if (text === 'Enter') await this.start(false);
          break;
        case 'result':
          if (text === 'Continue' && this.course.allowRetry) await this.start(true);
          else if (text === 'Exit') await this.exit();
          break;
        case 'info':
          if (this.infoResolve) this.infoResolve();
          break;
        default:
          break;
      }
    },

    async shutter(total, swap) {
      this.lockInput();
      TovrikView.startCover();
      await this.wait(total - TovrikView.REVEAL_MS);
      swap();
      TovrikView.startReveal();
      await this.wait(TovrikView.REVEAL_MS);
      TovrikView.clearStartTransition();
    },

    questionKey() {
      this.sound(TypingAudio.key('normal', 'question'));
    },

    async start(isContinue) {
      const signal = this.beginFlow();
      this.state = 'preparing';
      this.composing = false;
      this.combo = 0;
      this.lowTimeWarned = false;

      const game = this.settings.game;
      this.session = new TypingSession.Session(this.course, {
        random: game.random,
        questionCount: game.questionCount,
      });

      this.sound(TypingAudio.stopBgm());
      this.sound(TypingAudio.effect(isContinue ? 'selectItem' : 'titleEnter', { signal }));

      const total = isContinue ? CONTINUE_WIPE_MS : START_WIPE_MS;
      await Promise.all([
        this.shutter(total, () => {
          TovrikView.reset(this.session.remaining, { preserveStartTransition: true });
          TovrikView.mini();
          this.sound(TypingAudio.bgm('ready'));
        }),
        this.wait(total - TovrikView.REVEAL_MS - SELECT_MODE_LEAD_MS).then(() => {
          this.sound(TypingAudio.effect('selectMode', { signal }));
        }),
      ]);

      if (!isContinue) {
        const line = byId('game_ready_text01');
        for (const sentence of instructionSentences(this.course)) {
          this.sound(TypingAudio.effect('announce'));
          await TovrikTasks.text(line, sentence, 100, signal, () => this.questionKey());
          await this.wait(2000);
          await TovrikTasks.erase(line, 30, signal);
          await this.wait(1000);
        }
      }

      this.sound(TypingAudio.stopAll());
      for (const [number, duration] of COUNTDOWN) {
        TovrikView.countDown(number, duration);
        this.sound(TypingAudio.effect('count', { signal }));
        if (number === 3) addCl('game_typing_count_area', 'show');
        if (number === 2) addCl('game_typing_timer_area', 'show');
        await this.wait(duration + TovrikView.COUNT_HOLD_MS);
        removeCl('game_ready_signal_area', 'show');
      }

      addCl('game_start_text_area', 'show');
      this.sound(TypingAudio.effect('start', { signal }));
      this.sound(TypingAudio.bgm(this.gameBgm));
      await this.wait(1500);
      removeCl('game_start_text_area', 'show');
      await this.wait(1000);

      await this.showQuestion(true);
      this.frame();
    },

    async showQuestion(first = false) {
      this.state = 'preparing';
      this.lockInput();
      TovrikView.info('');

      const lesson = this.session.lesson;
      const matcher = TypingCore.matcher(lesson);
      const target = byId('game_typing_topic_text01');
      const guide = byId('game_typing_topic_text02');
      target.textContent = lesson.target;
      guide.textContent = '';
      TovrikView.inlineExplanation(this.isMemorize() ? joinExplanation(lesson) : '');
      removeCl(target, 'hide');
      removeCl(guide, 'hide');
      addCl(target, 'show');
      this.sound(TypingAudio.effect('question'));

      await this.wait(first ? 700 : 600);
      await TovrikTasks.text(guide, matcher.guide, 30, this.signal(), () => this.questionKey());

      if (this.session.beginQuestion(this.now())) {
        if (this.isMemorize()) TovrikView.info('');
        else if (lesson.description) TovrikView.info(lesson.description);
        this.unlockInput();
        this.state = 'playing';
        TovrikView.counters(this.session);
      } else {
        await this.finish('timeout');
      }
    },

    frame() {
      this.raf = 0;
      const controller = this.controller;
      if (!this.session || !controller || controller.signal.aborted) return;
      if (LOOP_STOP_STATES.includes(this.state)) return;
      const timeUp = this.session.tick(this.now());
      TovrikView.counters(this.session);
      if (timeUp) {
        this.run(this.finish('timeout'));
        return;
      }
      this.timeAlert();
      this.raf = requestAnimationFrame(() => this.frame());
    },

    consume(text, composing) {
      if (this.state !== 'playing' || !this.session) return;
      const session = this.session;
      const result = session.input(text, composing, this.now());
      this.combo = session.cleanStreak;
      TovrikView.counters(session);
      if (session.remaining === 0) {
        this.run(this.finish('timeout'));
        return;
      }
      this.timeAlert();
      if (result.guide !== undefined) TovrikView.match(session.lesson, result);
      if (result.accepted) {
        this.state = 'transition';
        this.sound(TypingAudio.effect('answer'));
        if (result.special) this.sound(TypingAudio.effect('combo'));
        this.run(this.answer());
      }
    },

    // The warning and its sound come once per dip below the threshold; a bonus that
    // lifts the time above it re-arms them.
    timeAlert() {
      const session = this.session;
      if (!session || !session.started) {
        TovrikView.timeWarning(false);
        return;
      }
      const remaining = session.remaining;
      if (remaining > LOW_TIME_MS) {
        this.lowTimeWarned = false;
        TovrikView.timeWarning(false);
      } else if (remaining <= 0) {
        TovrikView.timeWarning(false);
      } else if (!this.lowTimeWarned) {
        this.lowTimeWarned = true;
        this.sound(TypingAudio.effect('alert'));
        TovrikView.timeWarning(true);
      }
    },

    waitForInfo() {
      const signal = this.signal();
      return new Promise((resolve, reject) => {
        if (signal && signal.aborted) {
          reject(abortError());
          return;
        }
        const onAbort = () => {
          this.infoResolve = null;
          reject(abortError());
        };
        if (signal) signal.addEventListener('abort', onAbort, { once: true });
        this.infoResolve = () => {
          this.infoResolve = null;
          if (signal) signal.removeEventListener('abort', onAbort);
          resolve();
        };
      });
    },

    async answer() {
      const session = this.session;
      const lesson = session.lesson;
      const explain = lesson.detail !== '' && !this.isMemorize();

      const field = TovrikView.input();
      this.composing = false;
      field.readOnly = true;
      field.style.pointerEvents = 'none';
      TovrikView.counters(session);
      addCl('game_typing_count_text03', 'show');
      const bonusSeconds = session.lastAnswer.bonusSeconds;
      const bonus = byId('game_typing_timer_text03');
      bonus.textContent = '+' + Format_Time(1000 * bonusSeconds, 'mm:ss.fff').slice(0, -1);
      if (bonusSeconds > 0) addCl(bonus, 'show');
      await this.wait(500);
      removeCl('game_typing_count_text03', 'show');
      removeCl(bonus, 'show');

      if (explain) {
        if (!session.info(this.now())) {
          await this.finish('timeout');
          return;
        }
        this.state = 'info';
        this.sound(TypingAudio.bgm('menu'));
        this.sound(TypingAudio.effect('announce'));
        TovrikView.hideTopic();
        TovrikView.info(joinExplanation(lesson), true);
        field.value = '';
        this.unlockInput(INFO_PROMPT);
        await this.waitForInfo();
        this.sound(TypingAudio.effect('selectItem'));
        session.leaveInfo(this.now());
        this.state = 'transition';
        TovrikView.info('');
      }

      if (session.next(this.now())) {
        if (explain) this.sound(TypingAudio.bgm(this.gameBgm));
        this.lockInput();
        TovrikView.hideTopic();
        await TovrikTasks.erase(byId('game_typing_topic_text02'), 30, this.signal());
        await this.wait(1000);
        await this.showQuestion();
      } else {
        await this.finish(session.reason);
      }
    },

    async finish(reason) {
      if (ENDED_STATES.includes(this.state) || !this.session) return;
      const session = this.session;
      session.end(reason, this.now());
      const summary = session.summary();
      this.beginFlow();
      this.state = 'ending';

      this.sound(TypingAudio.stopBgm());
      this.sound(TypingAudio.effect('save'));
      TovrikView.counters(summary);
      this.lockInput();
      TovrikView.info('');

      await this.wait(500);
      TovrikView.hideTopic();
      await this.wait(350);

      // The session keeps the first reason it ended with, so the banner follows it.
      const cleared = summary.reason === 'clear';
      addCl(cleared ? 'game_clear_text01' : 'game_over_text01', 'show');
      this.sound(TypingAudio.effect(cleared ? 'clear' : 'over'));
      await this.wait(3700);
      removeCl('game_clear_text01', 'show');
      removeCl('game_over_text01', 'show');
      await this.wait(500);

      TovrikView.result();
      TovrikView.counters(summary);
      this.sound(TypingAudio.bgm('menu'));
      await this.wait(1500);
      const blink = TovrikView.resultBlink();
      this.sound(TypingAudio.effect('result', { signal: this.signal() }));
      await this.wait(blink);
      TovrikView.clearResultBlink();

      this.state = 'result';
      this.unlockInput(this.course.allowRetry ? RESULT_PROMPT_RETRY : RESULT_PROMPT_EXIT);
    },

    async exit() {
      const signal = this.beginFlow();
      this.state = 'exiting';
      this.sound(TypingAudio.effect('selectItem', { signal }));
      this.sound(TypingAudio.stopBgm());

      await Promise.all([
        this.shutter(EXIT_WIPE_MS, () => {
          this.session = null;
          this.composing = false;
          TovrikView.title(this.initialTime(), {
            preserveStartTransition: true,
            enableInput: false,
          });
        }),
        this.wait(TITLE_RETURN_AT_MS).then(() => {
          this.sound(TypingAudio.effect('titleReturn', { signal }));
        }),
      ]);

      this.state = 'title';
      this.unlockInput(TITLE_PROMPT, false);
      this.sound(TypingAudio.bgm('title'));
    },
  };

  window.TovrikApp = TovrikApp;
  window.addEventListener('load', () => {
    TovrikApp.run(TovrikApp.init());
  });
})();
